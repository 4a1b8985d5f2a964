#pragma once

// The two small list families on which every list of model objects is built: an ordered list of
// object pointers with cursor-style navigation (TmplVector, owning form TmplVectorContainer) and an
// ordered list of text-keyed pairs (TmplMapVector, owning form TmplMapVectorContainer).
//
// Ownership is part of the type: the plain forms never delete an item (or a pair's value), the
// owning forms delete what leaves them and, in their own destructors, what they still hold. A
// C++ base destructor cannot reach an override, so each owning form empties itself in its own
// destructor; a non-owning list must therefore never derive from an owning one.
//
// Every search is a linear scan from the front that stops at the first match; the lists are small.

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

template <typename T> class TmplVector
{
public:
    TmplVector() = default;
    // Non-owning: releases the array only, never an item.
    virtual ~TmplVector() = default;
    TmplVector(const TmplVector&) = delete;
    TmplVector& operator=(const TmplVector&) = delete;

    // Places the item directly in front of the first occurrence of `before`; appends it when
    // `before` is null or not in the list.
    virtual void Insert(T* item, T* before = nullptr)
    {
        const int at = before ? indexOf(before) : -1;
        if (at < 0)
            m_items.push_back(item);
        else
            m_items.insert(m_items.begin() + at, item);
    }

    // Takes the first occurrence of the item out of the list. False, with the list unchanged,
    // when the list does not hold the item.
    virtual bool Remove(T* item) { return takeFirst(item); }

    // Empties the list.
    virtual bool Clear()
    {
        m_items.clear();
        return true;
    }

    virtual T* First() const { return m_items.empty() ? nullptr : m_items.front(); }
    virtual T* Last() const { return m_items.empty() ? nullptr : m_items.back(); }

    // The item after the first occurrence of `item`; null when it is not in the list or is the
    // last item.
    virtual T* Next(T* item) const
    {
        const int at = indexOf(item);
        if (at < 0 || item == Last())
            return nullptr;
        return m_items[size_t(at) + 1];
    }

    // The item before the first occurrence of `item`; null when it is not in the list or is the
    // first item.
    virtual T* Prev(T* item) const
    {
        const int at = indexOf(item);
        if (at < 0 || item == First())
            return nullptr;
        return m_items[size_t(at) - 1];
    }

    // As Next, but null (or the last item) goes round to First. Null on an empty list and for
    // an item the list does not hold.
    virtual T* NextCyclic(T* item) const
    {
        if (m_items.empty())
            return nullptr;
        if (!item || item == Last())
            return First();
        const int at = indexOf(item);
        return at < 0 ? nullptr : m_items[size_t(at) + 1];
    }

    // Mirror image of NextCyclic.
    virtual T* PrevCyclic(T* item) const
    {
        if (m_items.empty())
            return nullptr;
        if (!item || item == First())
            return Last();
        const int at = indexOf(item);
        return at < 0 ? nullptr : m_items[size_t(at) - 1];
    }

    int Count() const { return int(m_items.size()); }
    // The item at the index; the caller keeps 0 <= index < Count().
    T* Item(int index) const { return m_items[size_t(index)]; }

    // Position of the first occurrence of the item, -1 when the list does not hold it.
    int indexOf(const T* item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item)
                return int(i);
        return -1;
    }
    bool contains(const T* item) const { return indexOf(item) >= 0; }

protected:
    // Takes the first occurrence out; false when there is none.
    bool takeFirst(const T* item)
    {
        const int at = indexOf(item);
        if (at < 0)
            return false;
        m_items.erase(m_items.begin() + at);
        return true;
    }

    std::vector<T*> m_items;
};

// The owning form: every item that leaves the list through Remove or Clear is deleted, and so is
// every item still held when the container is destroyed (front to back).
template <typename T> class TmplVectorContainer : public TmplVector<T>
{
public:
    TmplVectorContainer() = default;
    ~TmplVectorContainer() override { TmplVectorContainer::Clear(); }

    using TmplVector<T>::Insert;
    // Takes the item over; the same as Insert of the raw pointer, with the transfer spelled out.
    void Insert(std::unique_ptr<T> item, T* before = nullptr)
    {
        this->Insert(item.release(), before);
    }

    // Takes the first occurrence of the item out and deletes it. An item the list does not hold
    // is not deleted (false). An item held twice stays alive while the list still holds it.
    bool Remove(T* item) override
    {
        if (!this->takeFirst(item))
            return false;
        if (item && this->contains(item))
            return true;
        return destroy(item);
    }

    // Deletes every item front to back, each pointer once, however often the list holds it. The
    // items are taken out before the first is deleted, so an item's destructor never finds its
    // deleted neighbours in the list.
    bool Clear() override
    {
        std::vector<T*> items;
        items.swap(this->m_items);
        std::unordered_set<T*> deleted;
        bool ok = true;
        for (T* item : items)
            if (item && deleted.insert(item).second)
                ok = destroy(item) && ok;
        return ok;
    }

private:
    static bool destroy(T* item)
    {
        try {
            delete item;
        } catch (...) {
            return false;
        }
        return true;
    }
};

// One pair of a TmplMapVector: a key held by value and a value that the pair does not own.
template <typename K, typename V> class TmplMapVectorItem
{
public:
    TmplMapVectorItem(K key, V* value) : Key(std::move(key)), Value(value) {}
    virtual ~TmplMapVectorItem() = default;
    TmplMapVectorItem(const TmplMapVectorItem&) = delete;
    TmplMapVectorItem& operator=(const TmplMapVectorItem&) = delete;

    K Key;
    V* Value;
};

// An ordered list of keyed pairs. The list always owns its pairs, never (in this plain form) the
// values. Keys compare exactly (case-sensitive); duplicate keys are allowed and every lookup by key
// takes the first matching pair. Derived classes walk the pairs with Count() and Item().
template <typename K, typename V> class TmplMapVector
{
public:
    using Pair = TmplMapVectorItem<K, V>;

    TmplMapVector() = default;
    // Deletes the pairs, never the values.
    virtual ~TmplMapVector() = default;
    TmplMapVector(const TmplMapVector&) = delete;
    TmplMapVector& operator=(const TmplMapVector&) = delete;

    // Appends a new pair; an existing pair with the same key stays.
    virtual void Add(const K& key, V* value)
    {
        m_items.push_back(std::make_unique<Pair>(key, value));
    }

    // Places a new pair directly in front of the first pair whose key is `beforeKey`; appends it
    // when no pair has that key.
    virtual void Insert(const K& key, V* value, const K& beforeKey)
    {
        const int at = indexOfKey(beforeKey);
        auto pair = std::make_unique<Pair>(key, value);
        if (at < 0)
            m_items.push_back(std::move(pair));
        else
            m_items.insert(m_items.begin() + at, std::move(pair));
    }

    // The first pair with the key leaves the list and is deleted. False, with the list unchanged,
    // when no pair has the key.
    virtual bool Remove(const K& key) { return Delete(indexOfKey(key)); }

    // The pair at the index leaves the list and is deleted. False, with the list unchanged, for an
    // index outside the list.
    virtual bool Delete(int index)
    {
        if (index < 0 || index >= Count())
            return false;
        std::unique_ptr<Pair> pair = std::move(m_items[size_t(index)]);
        m_items.erase(m_items.begin() + index);
        return releasePair(std::move(pair));
    }

    // Deletes every pair front to back and empties the list.
    virtual bool Clear()
    {
        std::vector<std::unique_ptr<Pair>> items;
        items.swap(m_items);
        bool ok = true;
        for (auto& pair : items)
            ok = releasePair(std::move(pair)) && ok;
        return ok;
    }

    int Count() const { return int(m_items.size()); }
    // The pair at the index; the caller keeps 0 <= index < Count().
    Pair* Item(int index) const { return m_items[size_t(index)].get(); }

    // Position of the first pair with the key, -1 when none has it.
    int indexOfKey(const K& key) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->Key == key)
                return int(i);
        return -1;
    }

protected:
    // Deletes a pair that has left the list; the owning form deletes its value first.
    virtual bool releasePair(std::unique_ptr<Pair> pair)
    {
        try {
            pair.reset();
        } catch (...) {
            return false;
        }
        return true;
    }

    std::vector<std::unique_ptr<Pair>> m_items;
};

// The owning form: each pair that leaves the list has its value deleted first, then the pair;
// destroying the container does the same for every pair it still holds, front to back.
template <typename K, typename V> class TmplMapVectorContainer : public TmplMapVector<K, V>
{
    using Pair = typename TmplMapVector<K, V>::Pair;

public:
    TmplMapVectorContainer() = default;
    ~TmplMapVectorContainer() override { TmplMapVectorContainer::Clear(); }

    using TmplMapVector<K, V>::Add;
    using TmplMapVector<K, V>::Insert;
    // Take the value over; the same as the raw-pointer forms, with the transfer spelled out.
    void Add(const K& key, std::unique_ptr<V> value) { this->Add(key, value.release()); }
    void Insert(const K& key, std::unique_ptr<V> value, const K& beforeKey)
    {
        this->Insert(key, value.release(), beforeKey);
    }

    // A value held by two pairs stays alive while the list still holds one of them, and is
    // deleted once.
    bool Clear() override
    {
        std::vector<std::unique_ptr<Pair>> items;
        items.swap(this->m_items);
        std::unordered_set<V*> deleted;
        bool ok = true;
        for (auto& pair : items) {
            if (pair->Value && !deleted.insert(pair->Value).second)
                pair->Value = nullptr;
            ok = releaseOwned(std::move(pair)) && ok;
        }
        return ok;
    }

protected:
    bool releasePair(std::unique_ptr<Pair> pair) override
    {
        if (pair->Value && holdsValue(pair->Value))
            pair->Value = nullptr;
        return releaseOwned(std::move(pair));
    }

private:
    bool holdsValue(const V* value) const
    {
        for (const auto& pair : this->m_items)
            if (pair->Value == value)
                return true;
        return false;
    }

    static bool releaseOwned(std::unique_ptr<Pair> pair)
    {
        bool ok = true;
        try {
            delete pair->Value;
        } catch (...) {
            ok = false;
        }
        pair->Value = nullptr;
        try {
            pair.reset();
        } catch (...) {
            ok = false;
        }
        return ok;
    }
};
