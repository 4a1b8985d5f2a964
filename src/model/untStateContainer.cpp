/*
 * Builds each node kind's table of state items from static rows. Each row gives the item's key,
 * the state class it counts toward, the text shown when it sets, and the text shown when it
 * restores. Each constructor hands its row array to addRows, which decodes the array's text once
 * per run into a shared cache and adds one TStateItem per row, all pointing at the container's
 * node. Lookups go by key (Find, IsActive) or by class across all items (AnyActiveOfClass). Items
 * of bus and input/output channels carry the node's name joined with the container's name as their
 * source; the other items carry the node's name alone.
 */
#include "untStateContainer.h"

#include "untAddrNode.h"

#include <QMutex>

#include <unordered_map>
#include <vector>

namespace nodiplan {

namespace {

// A detector's table and an input/output unit's own table have the same rows.
const TStateRow kUnitRows[] = {
    {"Attention", "Attention", "Внимание", ""},
    {"Fire", "Fire", "Пожар", nullptr},
    {"Failure", "Failure", "Неисправность", nullptr},
    {"Disconnect", "Disconnect", "Отключен", ""},
    {"Lost", "Lost", "Утерян", ""},
    {"Absent", "Lost", "Отсутствует", ""},
    {"Test", "Test", "Тестирование", ""},
    {"NotResponse", "NotResponse", "Не отвечает", ""},
};

} // namespace

// An empty source name is replaced by the node's name; with no node it stays empty.
TStateItem::TStateItem(TAddrNode* node, const QString& stateClass, const QString& stateName,
                       const QString& setText, const QString& restoreText,
                       const QString& sourceName)
    : Node(node), StateClass(stateClass), StateName(stateName), SetText(setText),
      RestoreText(restoreText), SourceName(sourceName.isEmpty() && node ? node->Name() : sourceName)
{
}

TStateContainer::TStateContainer(TAddrNode* node, const QString& name) : m_node(node), m_name(name)
{
}

TStateItem* TStateContainer::Find(const QString& key) const
{
    const int at = indexOfKey(key);
    // A key that is not in the container gives null, which IsActive reads as inactive.
    return at < 0 ? nullptr : Item(at)->Value;
}

bool TStateContainer::IsActive(const QString& key) const
{
    const TStateItem* item = Find(key);
    return item && item->Active;
}

bool TStateContainer::AnyActiveOfClass(const QString& stateClass) const
{
    // Several keys can share one class: in the unit tables both "Lost" and "Absent" count toward
    // "Lost", so either of them being active makes AnyActiveOfClass("Lost") true.
    for (int i = 0; i < Count(); ++i) {
        const TStateItem* item = Item(i)->Value;
        if (item && item->Active && item->StateClass == stateClass)
            return true;
    }
    return false;
}

namespace {

// A table class's rows as text, decoded once for all nodes: the items share the strings.
struct TDecodedRow
{
    QString key;
    QString stateClass;
    QString setText;
    QString restoreText;
};

std::vector<TDecodedRow> decodeRows(const TStateRow* rows, size_t count)
{
    std::vector<TDecodedRow> decoded;
    decoded.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TStateRow& row = rows[i];
        // A null restore text gets one built from the set text, so the Fire row restores with the
        // text Восстановление из состояния "Пожар". An empty restore text stays empty.
        const QString setText = QString::fromUtf8(row.setText);
        decoded.push_back(
            {QString::fromUtf8(row.key), QString::fromUtf8(row.stateClass), setText,
             row.restoreText ? QString::fromUtf8(row.restoreText)
                             : QStringLiteral("Восстановление из состояния \"%1\"").arg(setText)});
    }
    return decoded;
}

// The decoded rows of a table class; the row arrays are static and live as long as the program.
const std::vector<TDecodedRow>& decodedRows(const TStateRow* rows, size_t count)
{
    // The lock makes the lookup and the first decode of an array a single step, so two threads
    // never decode into the cache at once.
    static QMutex lock;
    // The cache is keyed by the array's address, so count matters only on an array's first call.
    // Elements of an unordered_map keep their address when it grows, so the returned reference
    // stays valid after the lock is released.
    static std::unordered_map<const TStateRow*, std::vector<TDecodedRow>> tables;
    const QMutexLocker locker(&lock);
    auto it = tables.find(rows);
    if (it == tables.end())
        it = tables.emplace(rows, decodeRows(rows, count)).first;
    return it->second;
}

} // namespace

void TStateContainer::addRows(const TStateRow* rows, size_t count, const QString& sourceName)
{
    // Every item of the table gets the same source name; an empty one makes each item take the
    // node's name.
    for (const TDecodedRow& row : decodedRows(rows, count))
        Add(row.key, std::make_unique<TStateItem>(m_node, row.stateClass, row.key, row.setText,
                                                  row.restoreText, sourceName));
}

// Node "Unit 5" with container "Loop 2" gives "Unit 5 - Loop 2". An unnamed container gives the
// node's name alone, and no node with no name gives an empty text.
QString TStateContainer::channelSourceName() const
{
    QString source = m_node ? m_node->Name() : QString();
    if (!m_name.isEmpty())
        source += QStringLiteral(" - ") + m_name;
    return source;
}

TControllerState::TControllerState(TAddrNode* node, const QString& name)
    : TStateContainer(node, name)
{
    // Unlike the unit tables, the controller table has "Addressing" and no "Lost" or "Absent" row,
    // and its "Disconnect" set text differs from the units'.
    static const TStateRow rows[] = {
        {"Attention", "Attention", "Внимание", ""},
        {"Fire", "Fire", "Пожар", nullptr},
        {"Failure", "Failure", "Неисправность", nullptr},
        {"Disconnect", "Disconnect", "Отключено", ""},
        {"Test", "Test", "Тестирование", ""},
        {"Addressing", "Addressing", "Адресация", ""},
        {"NotResponse", "NotResponse", "Не отвечает", ""},
    };
    addRows(rows, QString());
}

TBusUnitState::TBusUnitState(TAddrNode* node, const QString& name) : TStateContainer(node, name)
{
    // Each fault key has its own set text, but all of them count toward class "Failure", so
    // AnyActiveOfClass("Failure") is true when any one of them is active.
    static const TStateRow rows[] = {
        {"Communication_Flr", "Failure", "Неисправность связи", nullptr},
        {"Power_Flr", "Failure", "Неисправность питания", nullptr},
        {"Ground3_Flr", "Failure", "Неисправность выхода", nullptr},
        {"Ground4_Flr", "Failure", "Неисправность входа", nullptr},
        {"Measurement_Flr", "Failure", "Неисправность измерений", nullptr},
        {"System_Flr", "Failure", "Системная ошибка", nullptr},
        {"External_Flr", "Failure", "Внешняя ошибка", nullptr},
        {"ResPwr_Flr", "Failure", "Неисправность резервного питания", nullptr},
        {"Disconnect", "Disconnect", "Отключен", ""},
        {"Lost", "Lost", "Утерян", ""},
        {"Absent", "Lost", "Отсутствует", ""},
        {"NotResponse", "NotResponse", "Не отвечает", ""},
    };
    addRows(rows, QString());
}

TBusUnitBusState::TBusUnitBusState(TAddrNode* node, const QString& name)
    : TStateContainer(node, name)
{
    static const TStateRow rows[] = {
        {"Attention", "Attention", "Внимание", ""},
        {"Fire", "Fire", "Пожар", nullptr},
        {"FireLoop_Flr", "Failure", "Неисправность шлейфа", nullptr},
        {"DoubleAdr_Flr", "Failure", "Двойной адрес", nullptr},
        {"Addressing", "Addressing", "Адресация", ""},
        {"Test", "Test", "Тестирование", ""},
        {"Disconnect", "Disconnect", "Отключено", ""},
        {"NotResponse", "NotResponse", "Не отвечает", ""},
    };
    // The loop's items name the channel, not only the unit, as their source.
    addRows(rows, channelSourceName());
}

TDetectorState::TDetectorState(TAddrNode* node, const QString& name) : TStateContainer(node, name)
{
    // Detectors and input/output units pass the same array, so they share one decoded cache entry.
    addRows(kUnitRows, QString());
}

TIOUnitState::TIOUnitState(TAddrNode* node, const QString& name) : TStateContainer(node, name)
{
    addRows(kUnitRows, QString());
}

TIOChannelState::TIOChannelState(TAddrNode* node, const QString& name) : TStateContainer(node, name)
{
    // OnOff is the only row in these tables with a restore text of its own: it sets with "Включен"
    // and restores with "Выключен".
    static const TStateRow rows[] = {
        {"Fire", "Fire", "Пожар", nullptr},
        {"Failure", "Failure", "Неисправность", nullptr},
        {"Disconnect", "Disconnect", "Отключен", ""},
        {"OnOff", "OnOff", "Включен", "Выключен"},
    };
    addRows(rows, channelSourceName());
}

} // namespace nodiplan
