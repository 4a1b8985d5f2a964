#pragma once

// The state tables of a node: the states its device and its channels can be in (fire,
// attention, failures, disconnection, loss, test, addressing, no answer, on or off), each with a
// state class that groups several states, a text for while it is set and one for its end, and
// an active flag. A table has a name (empty for a node's own table), its node and a valid flag.
//
// At creation every state is inactive and every table is not valid; the node kinds draw and
// describe themselves from these flags.

#include "untTmplVector.h"

#include <QString>

namespace nodiplan {

class TAddrNode;

// One row of a table class: key (also the state name), state class, set text and restore text
// (UTF-8); a null restore text stands for "Восстановление из состояния "<set text>"".
struct TStateRow
{
    const char* key;
    const char* stateClass;
    const char* setText;
    const char* restoreText;
};

class TStateItem
{
public:
    // An empty source name takes the node's name as it is now; a later rename of the node does
    // not change it.
    TStateItem(TAddrNode* node, const QString& stateClass, const QString& stateName,
               const QString& setText, const QString& restoreText,
               const QString& sourceName = QString());
    virtual ~TStateItem() = default;
    TStateItem(const TStateItem&) = delete;
    TStateItem& operator=(const TStateItem&) = delete;

    // The set text while the state is active, the restore text otherwise.
    QString Text() const { return Active ? SetText : RestoreText; }

    bool Active = false;
    TAddrNode* Node = nullptr; // not owned
    QString StateClass;
    QString StateName; // equals the key under which the table stores the item
    QString SetText;
    QString RestoreText;
    QString SourceName;
};

// A node's state table: key and item pairs in order, owning the items. Keys compare exactly,
// letters with their case.
class TStateContainer : public TmplMapVectorContainer<QString, TStateItem>
{
public:
    TStateContainer(TAddrNode* node, const QString& name);
    ~TStateContainer() override = default;

    // The item stored under the key (the first pair with it); none when absent.
    TStateItem* Find(const QString& key) const;
    // True when the key's item exists and is active.
    bool IsActive(const QString& key) const;
    // True when any item of this state class is active.
    bool AnyActiveOfClass(const QString& stateClass) const;

    TAddrNode* Node() const { return m_node; }
    QString Name() const { return m_name; }
    bool Valid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }

protected:
    // Appends an item per row, in order, each under its key.
    template <size_t N> void addRows(const TStateRow (&rows)[N], const QString& sourceName)
    {
        addRows(rows, N, sourceName);
    }
    void addRows(const TStateRow* rows, size_t count, const QString& sourceName);
    // The source name of a channel-like table: the node's name, then " - " and the table name
    // when it has one.
    QString channelSourceName() const;

private:
    TAddrNode* m_node = nullptr; // not owned
    QString m_name;
    bool m_valid = false;
};

// A controller's own table.
class TControllerState : public TStateContainer
{
public:
    TControllerState(TAddrNode* node, const QString& name);
};

// A bus unit's own table.
class TBusUnitState : public TStateContainer
{
public:
    TBusUnitState(TAddrNode* node, const QString& name);
};

// A bus unit's loop.
class TBusUnitBusState : public TStateContainer
{
public:
    TBusUnitBusState(TAddrNode* node, const QString& name);
};

// A detector's table.
class TDetectorState : public TStateContainer
{
public:
    TDetectorState(TAddrNode* node, const QString& name);
};

// An input/output unit's own table.
class TIOUnitState : public TStateContainer
{
public:
    TIOUnitState(TAddrNode* node, const QString& name);
};

// One channel: a controller's failure and signal channels, a bus unit's or input/output unit's
// key channels.
class TIOChannelState : public TStateContainer
{
public:
    TIOChannelState(TAddrNode* node, const QString& name);
};

} // namespace nodiplan
