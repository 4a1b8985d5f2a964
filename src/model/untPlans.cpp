/*
 * Implements the plans: conversion between picture pixels and screen points, object rectangles,
 * reading and writing plan files, and ownership of each plan's two files in "Plans". A plan comes
 * from Create (new files) or CreateFromFile (an existing file) and joins a TPlansList through Add.
 * Add refuses a plan whose plan file belongs to another plan and gives a shared picture its own
 * copy, because the TPlan destructor deletes both files. Objects leave a plan either through
 * RemoveNodeObjects (a whole subtree) or through NodeDestroyed, which the events followed by
 * FollowNodes call.
 */
#include "untPlans.h"

#include "CodePage.h"
#include "IniFile.h"
#include "Paths.h"
#include "untAddrNode.h"
#include "untWorkFolder.h"

#include <QFileInfo>

#include <limits>

namespace nodiplan {

namespace {

const QString kPlanSection = QStringLiteral("Plan");

// Sections are numbered from 1 and CreateFromFile stops at the first missing number, so Save
// numbers them without gaps.
QString objectSection(int number)
{
    return QStringLiteral("Object_") + QString::number(number);
}

// Always returns false, so a caller can write "return fail(...)"; a null error pointer is skipped.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Picture coordinates come from files and from the mouse: the products are taken in 64 bits and
// a result beyond 32 bits is held at the limit.
int clampToInt(qint64 v)
{
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    // Example: 3000000000 gives 2147483647; -3000000000 gives -2147483648.
    return int(v < lo ? lo : (v > hi ? hi : v));
}

bool inSubtree(const TAddrNode* node, const TAddrNode* top)
{
    // The node itself counts as inside; a null node gives false.
    for (const TAddrNode* n = node; n; n = n->Parent())
        if (n == top)
            return true;
    return false;
}

QString unencodableRefusal(const char* what, const QString& text)
{
    // An empty result means every character can be encoded; an empty text is accepted.
    const QString bad = CodePage::firstUnencodableCharacter(text);
    return bad.isEmpty() ? QString()
                         : QStringLiteral("%1 содержит недопустимый символ \"%2\"")
                               .arg(QString::fromUtf8(what), bad);
}

} // namespace

// Example: R at (10, 20) with width 400 and height 300, PH 600, PW 800, point (200, 400): x = 10 +
// 300*200/600 = 110, y = 20 + 400*400/800 = 220.
std::optional<QPoint> ImageToScreenPoint(const QPoint& point, int PH, int PW, const QRect& R)
{
    const qint64 H = R.height();
    const qint64 W = R.width();
    if (PH <= 0 || PW <= 0 || H <= 0 || W <= 0)
        return std::nullopt;
    return QPoint(clampToInt(R.left() + (H * point.x()) / PH),
                  clampToInt(R.top() + (W * point.y()) / PW));
}

std::optional<QPoint> ScreenToImagePoint(const QPoint& point, int PH, int PW, const QRect& R)
{
    const qint64 H = R.height();
    const qint64 W = R.width();
    if (PH <= 0 || PW <= 0 || H <= 0 || W <= 0)
        return std::nullopt;
    // Reverse of the example above: (110, 220) gives (110-10)*600/300 = 200 and (220-20)*800/400 =
    // 400. Because the divisions truncate, a round trip can differ by a pixel.
    return QPoint(clampToInt((qint64(point.x()) - R.left()) * PH / H),
                  clampToInt((qint64(point.y()) - R.top()) * PW / W));
}

QRect TPlanObject::ScreenRect(int PH, int PW, const QRect& R,
                              const IPlanPictureSizes& pictures) const
{
    if (!Node)
        return QRect();
    const QSize size = pictures.PlanPictureSize(Node->IconIndex());
    if (size.isEmpty())
        return QRect();
    const std::optional<QPoint> centre = ImageToScreenPoint(QPoint(X, Y), PH, PW, R);
    if (!centre)
        return QRect();
    // Computed in 64 bits so that subtracting half the size from a centre near the int limits
    // cannot overflow. Example: a 32x20 picture centred at (110, 220) gives left 94, top 210.
    const qint64 left = qint64(centre->x()) - size.width() / 2;
    const qint64 top = qint64(centre->y()) - size.height() / 2;
    // A rectangle that would reach beyond 32-bit coordinates lies far outside every window.
    if (left < std::numeric_limits<int>::min() ||
        left + size.width() > std::numeric_limits<int>::max() ||
        top < std::numeric_limits<int>::min() ||
        top + size.height() > std::numeric_limits<int>::max())
        return QRect();
    return QRect(int(left), int(top), size.width(), size.height());
}

QString TPlan::PlansFolder()
{
    return Paths::resolveNoCase(TAddrNode::WorkFolder(), QStringLiteral("Plans")) +
           QLatin1Char('/');
}

QString TPlan::ImagePath() const
{
    // No picture gives an empty path rather than the bare folder.
    return m_image.isEmpty() ? QString() : PlansFolder() + m_image;
}

QString TPlan::FilePath() const
{
    return PlansFolder() + m_fileName;
}

std::unique_ptr<TPlan> TPlan::Create(const QString& name, const QString& description,
                                     const QString& picturePath, QString* error)
{
    const QString folder = PlansFolder();
    const QString image =
        copyToNewStampName(Paths::toNative(picturePath), folder, FileExtension(picturePath), error);
    // The helper has filled the error text; nothing has been created yet.
    if (image.isEmpty())
        return nullptr;
    const QString file = createNewStampFile(folder, QStringLiteral(".ini"), error);
    if (file.isEmpty()) {
        // The picture copy is deleted again, so a failed creation leaves nothing in "Plans".
        deleteFolderCopy(folder, image);
        return nullptr;
    }
    std::unique_ptr<TPlan> plan(new TPlan);
    plan->Name = name;
    plan->Description = description;
    plan->m_image = image;
    // Both names are set before Save, which refuses a plan without a plan file name and, on
    // failure, lets the destructor delete both files.
    plan->m_fileName = file;
    if (!plan->Save(error))
        return nullptr; // the plan takes both its files with it
    return plan;
}

std::unique_ptr<TPlan> TPlan::CreateFromFile(const QString& fileName,
                                             const TPlanNodeLookup& findNode, QString* error)
{
    // The name is joined to "Plans" and the file is deleted with the plan.
    if (!Paths::isPlainName(fileName)) {
        fail(error, QStringLiteral("Недопустимое имя файла плана: \"%1\"").arg(fileName));
        return nullptr;
    }
    std::unique_ptr<TPlan> plan(new TPlan);
    IniFile ini;
    if (!ini.load(PlansFolder() + fileName, error))
        return nullptr; // the plan has no file name yet: nothing is deleted
    plan->m_fileName = fileName;
    plan->Name = ini.readString(kPlanSection, QStringLiteral("Name"));
    const QString image = ini.readString(kPlanSection, QStringLiteral("Image"));
    // A non-plain Image leaves m_image empty: the plan has no picture, and the destructor cannot
    // delete a file outside "Plans" through that name.
    if (Paths::isPlainName(image))
        plan->m_image = image;
    plan->Description = ini.readString(kPlanSection, QStringLiteral("Description"));
    // Reading stops at the first gap: with Object_1, Object_2 and Object_4, only two objects are
    // read.
    for (int n = 1; ini.sectionExists(objectSection(n)); ++n) {
        const QString section = objectSection(n);
        const QString dir = ini.readString(section, QStringLiteral("NodeDir"));
        const QString file = ini.readString(section, QStringLiteral("NodeFile"));
        // Without a lookup, no node is found and every object is dropped.
        TAddrNode* node = findNode ? findNode(dir, file) : nullptr;
        if (!node)
            continue; // an object without its node could be neither drawn, hit nor saved
        // X and Y are 0 when the key is missing.
        plan->Insert(
            std::make_unique<TPlanObject>(node, ini.readInteger(section, QStringLiteral("X"), 0),
                                          ini.readInteger(section, QStringLiteral("Y"), 0)));
    }
    return plan;
}

TPlan::TPlan() = default;

void TPlan::FollowNodes(TNodeEvents* events)
{
    m_hold.Follow(events, [this](TAddrNode* node) { NodeDestroyed(node); });
}

TPlan::~TPlan()
{
    // Released first, because the follow callback captured this plan.
    m_hold.Release();
    const QString folder = PlansFolder();
    // Empty names delete nothing, as after releaseFiles or a takeOwnPictureCopy that failed. The
    // objects go afterwards, when the base container is destroyed.
    if (!m_fileName.isEmpty())
        deleteFolderCopy(folder, m_fileName);
    if (!m_image.isEmpty())
        deleteFolderCopy(folder, m_image);
}

QString TPlan::NameRefusal(const QString& name)
{
    return unencodableRefusal("Название плана", name);
}

QString TPlan::DescriptionRefusal(const QString& description)
{
    return unencodableRefusal("Описание плана", description);
}

bool TPlan::Save(QString* error) const
{
    // A name with folders or an empty name is refused, so Save never writes outside "Plans".
    if (!Paths::isPlainName(m_fileName))
        return fail(error, QStringLiteral("У плана нет файла плана"));
    // The file is code page 1251: a text it cannot hold is refused, never written with "?".
    for (const QString& refusal :
         {NameRefusal(PlanOneLine(Name)), DescriptionRefusal(PlanOneLine(Description)),
          unencodableRefusal("Имя файла изображения плана", m_image)})
        if (!refusal.isEmpty())
            return fail(error, refusal);
    IniFile ini;
    ini.rename(FilePath(), false);
    ini.writeString(kPlanSection, QStringLiteral("Name"), PlanOneLine(Name));
    ini.writeString(kPlanSection, QStringLiteral("Image"), m_image);
    ini.writeString(kPlanSection, QStringLiteral("Description"), PlanOneLine(Description));
    int number = 0;
    // The counter rises only for written objects. Example: items [A, null, B] give Object_1 and
    // Object_2, so a reader finds both.
    for (const TPlanObject* object : m_items) {
        if (!object || !object->Node)
            continue;
        const QString section = objectSection(++number);
        ini.writeInteger(section, QStringLiteral("X"), object->X);
        ini.writeInteger(section, QStringLiteral("Y"), object->Y);
        ini.writeString(section, QStringLiteral("NodeDir"), object->Node->FolderName());
        ini.writeString(section, QStringLiteral("NodeFile"),
                        QFileInfo(object->Node->NodeFilePath()).fileName());
    }
    return ini.updateFile(error, IniFile::Unencodable::Refuse);
}

TPlanObject* TPlan::ObjectAt(const QPoint& point, int PH, int PW, const QRect& R,
                             const IPlanPictureSizes& pictures) const
{
    // Searches from the last object, the one drawn on top.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (*it && (*it)->ScreenRect(PH, PW, R, pictures).contains(point))
            return *it;
    return nullptr;
}

void TPlan::BringToFront(TPlanObject* object)
{
    // Nothing changes when takeFirst does not take the object out of this plan's list.
    if (!object || !takeFirst(object))
        return;
    m_items.push_back(object);
}

void TPlan::SendToBack(TPlanObject* object)
{
    if (!object || !takeFirst(object))
        return;
    m_items.insert(m_items.begin(), object);
}

bool TPlan::SetImage(const QString& picturePath, int height, int width, QString* error)
{
    const QString name = replaceStampCopy(picturePath, PlansFolder(), m_image, error);
    // The helper has filled the error text; m_image and the objects are untouched.
    if (name.isEmpty())
        return false;
    if (name == m_image)
        return true; // the present copy: nothing changes
    m_image = name;
    // Only coordinates beyond the new size are clamped, and negative ones are left alone. Example:
    // width 800 and X 950 give X 800.
    for (TPlanObject* object : m_items) {
        if (!object)
            continue;
        if (object->X > width)
            object->X = width;
        if (object->Y > height)
            object->Y = height;
    }
    return true;
}

void TPlan::RemoveNodeObjects(const TAddrNode* node)
{
    if (!node)
        return;
    // Remove takes the item out of the list, so index i then holds the next one; i moves only past
    // an object that is kept.
    for (int i = 0; i < Count();) {
        TPlanObject* object = Item(i);
        if (object && inSubtree(object->Node, node))
            Remove(object);
        else
            ++i;
    }
}

bool TPlan::takeOwnPictureCopy(QString* error)
{
    const QString shared = m_image;
    // Cleared before copying so that, if the copy fails, the plan is left without a picture and
    // its destructor cannot delete the other plan's file.
    m_image.clear();
    QString text;
    const QString copy =
        copyToNewStampName(PlansFolder() + shared, PlansFolder(), FileExtension(shared), &text);
    if (copy.isEmpty())
        return fail(error,
                    QStringLiteral("Рисунок \"%1\" плана \"%2\" принадлежит другому плану, а его "
                                   "копию сделать не удалось; план загружен без рисунка: %3")
                        .arg(shared, Name, text));
    m_image = copy;
    return true;
}

void TPlan::releaseFiles()
{
    m_fileName.clear();
    m_image.clear();
}

void TPlan::NodeDestroyed(TAddrNode* node)
{
    // Only the node itself: its children have been told before it, and the pointer of a node
    // being destroyed is compared, never followed.
    for (int i = 0; i < Count();) {
        TPlanObject* object = Item(i);
        // Only the pointer is compared, because the node is in the middle of being destroyed.
        if (object && object->Node == node)
            Remove(object);
        else
            ++i;
    }
}

void TPlansList::RemoveNodeObjects(const TAddrNode* node)
{
    for (TPlan* plan : m_items)
        if (plan)
            plan->RemoveNodeObjects(node);
}

bool TPlansList::NameTaken(const QString& name, const TPlan* except) const
{
    // An empty name is never taken, so several plans without a picture (Image "") do not collide.
    if (name.isEmpty())
        return false;
    for (const TPlan* plan : m_items)
        if (plan && plan != except && (plan->FileName() == name || plan->Image() == name))
            return true;
    return false;
}

bool TPlansList::Add(std::unique_ptr<TPlan> plan, TPlan* before, QString* error)
{
    if (!plan)
        return fail(error, QStringLiteral("Нет плана"));
    if (contains(plan.get())) {
        // Already held: the list keeps it as it is, once more at the place asked for.
        TmplVectorContainer<TPlan>::Insert(plan.release(), before);
        return true;
    }
    // Removing either plan would delete the file under the other.
    if (NameTaken(plan->FileName(), plan.get())) {
        const QString text =
            QStringLiteral("Файл плана \"%1\" уже принадлежит другому плану; план \"%2\" "
                           "не загружен")
                .arg(plan->FileName(), plan->Name);
        // The refused plan's names are dropped first, so when the unique_ptr destroys it on
        // return, it deletes none of the other plan's files.
        plan->releaseFiles();
        return fail(error, text);
    }
    bool whole = true;
    if (plan->Image() != plan->FileName() && NameTaken(plan->Image(), plan.get()))
        whole = plan->takeOwnPictureCopy(error);
    if (m_events)
        plan->FollowNodes(m_events);
    TmplVectorContainer<TPlan>::Insert(plan.release(), before);
    return whole;
}

void TPlansList::FollowNodes(TNodeEvents* events)
{
    // Stored so that plans added later through Add also follow these events.
    m_events = events;
    for (TPlan* plan : m_items)
        if (plan)
            plan->FollowNodes(events);
}

void TPlansList::Insert(TPlan* plan, TPlan* before)
{
    // The error report is dropped; a refused plan is destroyed here without deleting files.
    Add(std::unique_ptr<TPlan>(plan), before);
}

QString PlanOneLine(const QString& text)
{
    QString s = text;
    // CR LF is replaced before lone CR and LF, so it becomes one blank rather than two: "a\r\nb"
    // gives "a b".
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace nodiplan
