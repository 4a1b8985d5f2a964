/*
 * Implements the four node kinds. Each constructor builds the state tables of its device and
 * channels. Draw, HasState and StateText wrap those tables in TableView adapters and pass them to
 * NodeDrawing, which holds the rules for drawing and for state texts. Views<N> makes one adapter
 * per table of a fixed array, keeps it alive for one call, and offers the plain pointer array that
 * the NodeDrawing functions take as a span. DrawOn wraps the painter in a Canvas for one drawing
 * and fills TNodeDrawArgs from the Draw arguments. Controllers and bus units derive from
 * TParentAddrNode, which owns the child container.
 */
#include "untNodeKinds.h"

#include "Canvas.h"

namespace nodiplan {

namespace {

// A state table as node drawing and state texts read it.
class TableView : public TStateView
{
public:
    // The view does not own the table, so the table must outlive it. Every view in this file is a
    // local of one call.
    explicit TableView(const TStateContainer* t) : m_t(t) {}
    QString TableName() const override { return m_t->Name(); }
    bool Valid() const override { return m_t->Valid(); }
    bool IsActive(const QString& key) const override { return m_t->IsActive(key); }
    bool AnyActiveOfClass(const QString& stateClass) const override
    {
        return m_t->AnyActiveOfClass(stateClass);
    }
    QStringList ActiveTexts() const override
    {
        QStringList out;
        // Walks the items in table order and keeps the text of each active one. For example, items
        // A (active), B (inactive), an empty entry and C (active) give ["A", "C"].
        for (int i = 0; i < m_t->Count(); ++i) {
            const TStateItem* item = m_t->Item(i)->Value;
            // An entry that holds no item is skipped, just like an inactive one.
            if (item && item->Active)
                out << item->Text();
        }
        return out;
    }

private:
    const TStateContainer* m_t;
};

// Views of a row of tables, kept alive for one drawing or text.
template <size_t N> struct Views
{
    // Builds the views in index order, so pointers[i] always views tables[i]. The channel order of
    // a drawing or text therefore follows the node's arrays.
    template <typename T> explicit Views(const std::array<std::unique_ptr<T>, N>& tables)
    {
        for (size_t i = 0; i < N; ++i) {
            views[i] = std::make_unique<TableView>(tables[i].get());
            pointers[i] = views[i].get();
        }
    }
    std::array<std::unique_ptr<TableView>, N> views;
    // These pointers are what the drawing and text functions get as a span. They stay valid only
    // while this object lives, which is why each caller keeps its Views as a named local across
    // the call.
    std::array<const TStateView*, N> pointers{};
};

// True at the first table that has an active state of the class; false when no table has one.
template <typename T, size_t N>
bool anyOfClass(const std::array<std::unique_ptr<T>, N>& tables, const QString& stateClass)
{
    for (const auto& t : tables)
        if (t->AnyActiveOfClass(stateClass))
            return true;
    return false;
}

// One drawing on a painter: the canvas around it keeps the pen position for this drawing.
struct DrawOn
{
    // args.canvas points at this object's own canvas member, so a copy would carry a pointer back
    // into the original.
    DrawOn(const DrawOn&) = delete;
    DrawOn(QPainter& painter, const QImage& picture, const QList<QImage>* stateIcons, quint8 flash,
           const QRect& rect, bool monitoring)
        : canvas(&painter)
    {
        args.canvas = &canvas;
        // A null image is passed on as no picture. The drawing code then tells a missing picture
        // only by a null pointer.
        args.picture = picture.isNull() ? nullptr : &picture;
        args.stateIcons = stateIcons;
        // Any non-zero flash byte counts as true.
        args.flash = flash != 0;
        args.rect = rect;
        args.monitoring = monitoring;
    }
    Canvas canvas;
    TNodeDrawArgs args;
};

// A controller has no parent, whatever its arguments say.
template <typename Args> Args withoutParent(Args args)
{
    // Taken by value, so the caller's arguments keep their parent; only the copy given to the base
    // is cleared.
    args.Parent = nullptr;
    return args;
}

// Prefix of the key channel names, so the keys read "Ключ 1" to "Ключ 4".
const QString kKey = QStringLiteral("Ключ ");

} // namespace

// --- TParentAddrNode -------------------------------------------------------------------------

TParentAddrNode::TParentAddrNode(QStringList classChain, const TNodeTypeArgs& args)
    : TAddrNode(classChain << QStringLiteral("TParentAddrNode"), args),
      m_children(std::make_unique<TAddrNodeContainer>(this))
{
}

// Like the type constructor, but the node comes from a node file. The child container is given
// this node as its owner in both cases.
TParentAddrNode::TParentAddrNode(QStringList classChain, const TNodeFileArgs& args)
    : TAddrNode(classChain << QStringLiteral("TParentAddrNode"), args),
      m_children(std::make_unique<TAddrNodeContainer>(this))
{
}

// The children and their files go before this node's own file or branch folder.
TParentAddrNode::~TParentAddrNode()
{
    m_children.reset();
}

// --- TController -----------------------------------------------------------------------------

TController::TController(const TNodeTypeArgs& args)
    : TParentAddrNode({QStringLiteral("TController")}, withoutParent(args))
{
    // The tables are made after the base is fully built, because each table takes this node as its
    // owner.
    createTables();
}

TController::TController(const TNodeFileArgs& args)
    : TParentAddrNode({QStringLiteral("TController")}, withoutParent(args))
{
    createTables();
}

TController::~TController() = default;

void TController::createTables()
{
    // The empty name marks the node's own table, as TStateView's TableName describes.
    m_unit = std::make_unique<TControllerState>(this, QString());
    const char* failures[] = {"Авария источника питания", "Авария пожаротушения", "Авария ПЦН",
                              "Авария оповещателей", "Авария извещателей"};
    // The loop is bounded by the array, so the name list must hold as many entries (5 here, 8
    // below).
    for (size_t i = 0; i < m_failures.size(); ++i)
        m_failures[i] = std::make_unique<TIOChannelState>(this, QString::fromUtf8(failures[i]));
    const char* signalNames[] = {"Канал \"Пожар\"", "Канал \"Охрана\"", "Канал \"Неисправность\"",
                                 "Канал \"Свет\"",  "Канал \"Звук\"",   "Канал 1",
                                 "Канал 2",         "Канал 3"};
    for (size_t i = 0; i < m_signals.size(); ++i)
        m_signals[i] = std::make_unique<TIOChannelState>(this, QString::fromUtf8(signalNames[i]));
}

TIOChannelState* TController::FailureChannel(int index) const
{
    // Out-of-range indexes give none. For example, 5 or -1 return null; 0 to 4 return a failure
    // table.
    return index >= 0 && index < int(m_failures.size()) ? m_failures[size_t(index)].get() : nullptr;
}

TIOChannelState* TController::SignalChannel(int index) const
{
    return index >= 0 && index < int(m_signals.size()) ? m_signals[size_t(index)].get() : nullptr;
}

void TController::Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
                       quint8 flash, const QRect& rect)
{
    const TableView unit(m_unit.get());
    const Views<5> failures(m_failures);
    const Views<8> signalViews(m_signals);
    // The DrawOn temporary lives until the end of this full expression, so its canvas is still
    // valid while DrawController runs.
    NodeDrawing::DrawController(DrawOn(canvas, picture, stateIcons, flash, rect, Monitoring()).args,
                                unit, failures.pointers, signalViews.pointers);
}

bool TController::HasState(const QString& stateClass) const
{
    // Checks failures, then signals, then the unit table, and stops at the first hit.
    return anyOfClass(m_failures, stateClass) || anyOfClass(m_signals, stateClass) ||
           m_unit->AnyActiveOfClass(stateClass);
}

QString TController::StateText() const
{
    const Views<5> failures(m_failures);
    const Views<8> signalViews(m_signals);
    // 13 is 5 failure tables plus 8 signal tables.
    std::array<const TStateView*, 13> channels{};
    std::copy(failures.pointers.begin(), failures.pointers.end(), channels.begin());
    // The signal tables start at index 5, after the failures, so the text lists the failure
    // entries before the signal entries.
    std::copy(signalViews.pointers.begin(), signalViews.pointers.end(), channels.begin() + 5);
    // The temporary TableView lasts through the call it is passed to.
    return NodeDrawing::CompositeStateText(TableView(m_unit.get()), channels);
}

QString TController::BusTopologyText(const QStringList& replies)
{
    // Starts with "00" and appends the first two characters of each reply. For example, {"0A12",
    // "1B"} gives "000A1B". A reply shorter than two characters is taken whole, and an empty list
    // gives "00".
    QString out = QStringLiteral("00");
    for (const QString& r : replies)
        out += r.left(2);
    return out;
}

QString TController::DeviceTopologyText(const QStringList& replies)
{
    // For example, {"AB", "CD"} gives "ABCD"; an empty list gives an empty string.
    return replies.join(QString());
}

// --- TBusUnit --------------------------------------------------------------------------------

TBusUnit::TBusUnit(const TNodeTypeArgs& args) : TParentAddrNode({QStringLiteral("TBusUnit")}, args)
{
    createTables();
}

TBusUnit::TBusUnit(const TNodeFileArgs& args) : TParentAddrNode({QStringLiteral("TBusUnit")}, args)
{
    createTables();
}

TBusUnit::~TBusUnit() = default;

void TBusUnit::createTables()
{
    m_unit = std::make_unique<TBusUnitState>(this, QString());
    // The loop table is the only named table of a bus unit besides its keys.
    m_loop = std::make_unique<TBusUnitBusState>(this, QStringLiteral("Шлейф"));
    for (size_t i = 0; i < m_keys.size(); ++i)
        m_keys[i] = std::make_unique<TIOChannelState>(this, kKey + QString::number(i + 1));
}

TIOChannelState* TBusUnit::KeyChannel(int index) const
{
    // Out-of-range indexes give none; only 0 to 3 reach a key table.
    return index >= 0 && index < int(m_keys.size()) ? m_keys[size_t(index)].get() : nullptr;
}

void TBusUnit::Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
                    quint8 flash, const QRect& rect)
{
    const Views<4> keys(m_keys);
    // The view temporaries and the DrawOn temporary all last until DrawBusUnit returns.
    NodeDrawing::DrawBusUnit(DrawOn(canvas, picture, stateIcons, flash, rect, Monitoring()).args,
                             TableView(m_unit.get()), TableView(m_loop.get()), keys.pointers);
}

bool TBusUnit::HasState(const QString& stateClass) const
{
    // Checks the keys first, then the unit table, then the loop table, and stops at the first hit.
    return anyOfClass(m_keys, stateClass) || m_unit->AnyActiveOfClass(stateClass) ||
           m_loop->AnyActiveOfClass(stateClass);
}

QString TBusUnit::StateText() const
{
    const TableView loop(m_loop.get());
    const Views<4> keys(m_keys);
    // The loop table comes first, then keys 1 to 4, which is the order of their entries in the
    // text.
    std::array<const TStateView*, 5> channels{&loop, keys.pointers[0], keys.pointers[1],
                                              keys.pointers[2], keys.pointers[3]};
    return NodeDrawing::CompositeStateText(TableView(m_unit.get()), channels);
}

// --- TDetector -------------------------------------------------------------------------------

TDetector::TDetector(const TNodeTypeArgs& args)
    : TAddrNode({QStringLiteral("TDetector")}, args),
      m_state(std::make_unique<TDetectorState>(this, QString()))
{
}

// The detector has a single, unnamed state table, made in the initializer list because it needs no
// other setup.
TDetector::TDetector(const TNodeFileArgs& args)
    : TAddrNode({QStringLiteral("TDetector")}, args),
      m_state(std::make_unique<TDetectorState>(this, QString()))
{
}

TDetector::~TDetector() = default;

void TDetector::Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
                     quint8 flash, const QRect& rect)
{
    // A detector has only its own table, so nothing else is passed to the drawing.
    NodeDrawing::DrawDetector(DrawOn(canvas, picture, stateIcons, flash, rect, Monitoring()).args,
                              TableView(m_state.get()));
}

bool TDetector::HasState(const QString& stateClass) const
{
    return m_state->AnyActiveOfClass(stateClass);
}

QString TDetector::StateText() const
{
    return NodeDrawing::DetectorStateText(TableView(m_state.get()));
}

// --- TIOUnit ---------------------------------------------------------------------------------

TIOUnit::TIOUnit(const TNodeTypeArgs& args) : TAddrNode({QStringLiteral("TIOUnit")}, args)
{
    createTables();
}

TIOUnit::TIOUnit(const TNodeFileArgs& args) : TAddrNode({QStringLiteral("TIOUnit")}, args)
{
    createTables();
}

TIOUnit::~TIOUnit() = default;

void TIOUnit::createTables()
{
    // The unit table has no name; the four key tables are named "Ключ 1" to "Ключ 4".
    m_unit = std::make_unique<TIOUnitState>(this, QString());
    for (size_t i = 0; i < m_keys.size(); ++i)
        m_keys[i] = std::make_unique<TIOChannelState>(this, kKey + QString::number(i + 1));
}

TIOChannelState* TIOUnit::KeyChannel(int index) const
{
    // Out-of-range indexes give none.
    return index >= 0 && index < int(m_keys.size()) ? m_keys[size_t(index)].get() : nullptr;
}

void TIOUnit::Draw(QPainter& canvas, const QImage& picture, const QList<QImage>* stateIcons,
                   quint8 flash, const QRect& rect)
{
    const Views<4> keys(m_keys);
    NodeDrawing::DrawIOUnit(DrawOn(canvas, picture, stateIcons, flash, rect, Monitoring()).args,
                            TableView(m_unit.get()), keys.pointers);
}

bool TIOUnit::HasState(const QString& stateClass) const
{
    // Checks the keys first, then the unit table.
    return anyOfClass(m_keys, stateClass) || m_unit->AnyActiveOfClass(stateClass);
}

QString TIOUnit::StateText() const
{
    const Views<4> keys(m_keys);
    // The unit part comes first, then one entry for each key table that has an active state, in
    // key order.
    return NodeDrawing::CompositeStateText(TableView(m_unit.get()), keys.pointers);
}

} // namespace nodiplan
