#pragma once

// The project's floor plans. A plan is a background picture (a copy kept in the working folder's
// "Plans") with a name, a description and nodes of the device tree placed on it at positions in
// pixels of the picture. Each plan is backed by two files in "Plans": its picture copy and its
// plan file, both named by time stamps:
//
//   [Plan]
//   Name=<name>
//   Image=<file name of the picture copy>
//   Description=<description>
//   [Object_1]                     one section per placed node, from 1 in drawing order
//   X=<x>  Y=<y>                   the node's centre in picture pixels
//   NodeDir=System_<stamp>\        the node's branch folder
//   NodeFile=<stamp>.ini           the node's parameter file
//
// Plans hold their nodes without owning them. A plan listens to the deletion of nodes and drops
// the objects of a node as it is destroyed, whoever deletes it; an object whose node cannot be
// found when a plan file is read is dropped there. So every object of a plan has a living node.
//
// The plan window fits the picture into a screen rectangle keeping its aspect ratio; the
// conversions below turn picture pixels into screen points and back. Drawing needs the icon
// library and Qt Gui: the Draw operations are defined in the model's gui library
// (untPlanView.cpp), where the icon library lives.

#include "NodeEvents.h"
#include "untAddrNode.h"
#include "untTmplVector.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace nodiplan {

class TResLib;

// What the plans need of the icon library to measure placed nodes: the size of the plan picture
// of an icon index, an empty size when there is none.
class IPlanPictureSizes
{
public:
    virtual QSize PlanPictureSize(quint8 iconIndex) const = 0;

protected:
    ~IPlanPictureSizes() = default;
};

// Finds the node that a plan file names by its branch folder ("System_<stamp>\") and the file
// name of its parameter file; none when no node of the network has them.
using TPlanNodeLookup = std::function<TAddrNode*(const QString& nodeDir, const QString& nodeFile)>;

// Picture point -> screen point with the picture (height PH, width PW) fitted into R: x by the
// vertical scale (R's height over PH), y by the horizontal one (R's width over PW), every
// division truncating toward zero. None when R or the picture has no area: nothing is drawn and
// nothing is hit then.
std::optional<QPoint> ImageToScreenPoint(const QPoint& point, int PH, int PW, const QRect& R);
// Screen point -> picture point, the reverse of ImageToScreenPoint; none as there.
std::optional<QPoint> ScreenToImagePoint(const QPoint& point, int PH, int PW, const QRect& R);

// A plan's name or description as its file keeps it: every line break (CR LF, CR or LF) becomes
// one blank, so a value never spans lines of the file.
QString PlanOneLine(const QString& text);

// One node placed on a plan.
class TPlanObject
{
public:
    TPlanObject(TAddrNode* node, int x, int y) : X(x), Y(y), Node(node) {}
    virtual ~TPlanObject() = default;
    TPlanObject(const TPlanObject&) = delete;
    TPlanObject& operator=(const TPlanObject&) = delete;

    // The screen rectangle of the node's plan picture centred on the object's converted
    // position, exactly the picture's size (the extra pixel of an odd size on the right or
    // bottom). Empty when the conversion has no result or the node has no plan picture.
    QRect ScreenRect(int PH, int PW, const QRect& R, const IPlanPictureSizes& pictures) const;

    // The node draws itself into ScreenRect with its plan picture, the icon library's state
    // icons and the flash flag; a failure while it draws is swallowed.
    void Draw(QPainter& canvas, int PH, quint8 flash, int PW, const QRect& R,
              const TResLib& lib) const;

    // The node's centre in picture pixels.
    int X = 0;
    int Y = 0;
    // The placed node, not owned.
    TAddrNode* Node = nullptr;
};

// One floor plan: its placed nodes in drawing order (the last drawn last, so on top), owned.
class TPlan : public TmplVectorContainer<TPlanObject>
{
public:
    // A new empty plan: the picture is copied into "Plans" under a new stamp name with its own
    // extension, and the plan file is written under a new stamp name that no existing file has.
    // None with an error text when the picture cannot be copied or the plan file cannot be
    // written; nothing is then left in "Plans".
    static std::unique_ptr<TPlan> Create(const QString& name, const QString& description,
                                         const QString& picturePath, QString* error = nullptr);
    // The plan read from its file in "Plans". A missing file gives an empty plan under that
    // name; an "Image" that is not a plain file name is not taken (the plan has no picture); an
    // object whose node the lookup does not find is dropped. None with an error text when the
    // name is not a plain file name or the file cannot be read.
    static std::unique_ptr<TPlan> CreateFromFile(const QString& fileName,
                                                 const TPlanNodeLookup& findNode,
                                                 QString* error = nullptr);
    // Deletes the plan file and the picture copy, then the objects.
    ~TPlan() override;

    QString Name;
    QString Description;
    // File names, in "Plans", of the picture copy ("" when the plan has none) and of the plan
    // file.
    QString Image() const { return m_image; }
    QString FileName() const { return m_fileName; }
    // Full native paths of the two; "" for a picture the plan has not.
    QString ImagePath() const;
    QString FilePath() const;

    // Writes the plan file whole. Line breaks in the name and the description are written as
    // blanks: a value never spans lines of the file. False with an error text when the name, the
    // description or the picture's file name holds a character without a code page 1251 form
    // (nothing is written: the file would hold "?" in its place), or when the file cannot be
    // written; the old file then stays whole.
    bool Save(QString* error = nullptr) const;
    // What Save says of a name or a description that holds a character without a code page
    // 1251 form, naming the first; "" when the plan file can hold the text. The plan dialog says
    // the same when it refuses such a text as typed or pasted.
    static QString NameRefusal(const QString& name);
    static QString DescriptionRefusal(const QString& description);

    // Draws every object in list order.
    void Draw(QPainter& canvas, int PH, quint8 flash, int PW, const QRect& R,
              const TResLib& lib) const;

    // The object whose screen rectangle holds the point (left and top edges inside, right and
    // bottom outside), searching from the last object, so the topmost wins; none when no
    // rectangle holds it.
    TPlanObject* ObjectAt(const QPoint& point, int PH, int PW, const QRect& R,
                          const IPlanPictureSizes& pictures) const;

    // Moves an object of this plan to the end of the list (drawn last, found first) or to its
    // start. An object of another plan changes nothing.
    void BringToFront(TPlanObject* object);
    void SendToBack(TPlanObject* object);

    // Replaces the background picture with a copy of the file, whose height and width are given:
    // the new copy is made first and the old copy deleted after it, and every object beyond the
    // new width or height is moved onto that border. The plan's present copy itself changes
    // nothing. False with an error text when the file cannot be copied: the plan keeps its
    // picture and its objects stay where they were. The plan file is written at the next Save.
    bool SetImage(const QString& picturePath, int height, int width, QString* error = nullptr);

    // Removes and deletes every object placed for the node or for a node below it.
    void RemoveNodeObjects(const TAddrNode* node);

    // From now on a node destroyed in the tree of these events leaves the plan: its objects are
    // removed and deleted. None: the plan hears of nothing destroyed. A plan added to a list
    // follows the list's events.
    void FollowNodes(TNodeEvents* events);

    // The working folder's "Plans" (native, with a trailing '/').
    static QString PlansFolder();

private:
    friend class TPlansList;

    TPlan();

    // The plan takes a copy of its picture under a new stamp name in place of the picture it
    // shares with another plan; when no copy can be made it is left without picture. False with
    // an error text then.
    bool takeOwnPictureCopy(QString* error);
    // The plan forgets its file names: destroying it afterwards deletes no file.
    void releaseFiles();

    // A node being destroyed leaves the plan: its objects are removed and deleted.
    void NodeDestroyed(TAddrNode* node);

    QString m_image;
    QString m_fileName;
    TNodeEventsHold m_hold;
};

// The project's plans, in order, owned. Removing a plan deletes it with its files, so no two plans
// of the list ever share a file: a plan is added only with names of its own.
class TPlansList : public TmplVectorContainer<TPlan>
{
public:
    // Every plan added follows the events of the tree its nodes belong to (none: no events).
    explicit TPlansList(TNodeEvents* events = nullptr) : m_events(events) {}
    ~TPlansList() override = default;

    // From now on every plan of the list, and every plan added, follows these events.
    void FollowNodes(TNodeEvents* events);

    // True when a plan of the list other than `except` has this file name, as its plan file or as
    // its picture copy (names compare exactly).
    bool NameTaken(const QString& name, const TPlan* except = nullptr) const;

    // Adds the plan before the given one (none: at the end), with names of its own:
    // - a plan whose plan file is a file of another plan of the list (the same plan file read
    //   twice) is not added: it is destroyed without deleting any file;
    // - a plan whose picture copy is a file of another plan gets a copy of that picture under a
    //   new stamp name, or no picture when the copy cannot be made.
    // True when the plan was added whole; false with an error text when it was not added, or was
    // added without its picture.
    bool Add(std::unique_ptr<TPlan> plan, TPlan* before = nullptr, QString* error = nullptr);

    // Every insertion goes through the checks of Add (without its report).
    using TmplVectorContainer<TPlan>::Insert;
    void Insert(TPlan* plan, TPlan* before = nullptr) override;

    // Removes the objects of the node and of every node below it from every plan, as a node is
    // deleted from the tree. A plan also lets go on its own of the objects of every node that is
    // destroyed, so a deletion without this call leaves no plan with a node that is gone.
    void RemoveNodeObjects(const TAddrNode* node);

private:
    TNodeEvents* m_events = nullptr;
};

} // namespace nodiplan
