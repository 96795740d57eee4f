#pragma once
// The engine's own linked list of item pointers. The head node is the list and holds the
// first item; an empty head (item null) takes the first item added. Destroying a node
// destroys the rest of the chain after it, never the items (they are owned elsewhere),
// except through DeleteAll for lists that own plain records.
//
// Its counting is part of the duel's shared arithmetic (random draws are taken over
// Count), so it stays exactly as it is: a lone empty head counts 1.
template <class T>
class CItemList {
public:
    CItemList() = default;
    explicit CItemList(T* item) : m_item(item) {}
    CItemList(const CItemList&) = delete;
    CItemList& operator=(const CItemList&) = delete;

    // Deletes the rest of the chain (not the items).
    virtual ~CItemList() { DeleteRest(); }

    // An empty head takes the item; otherwise a new node is appended after the last one.
    // Returns the node that holds the item.
    virtual CItemList* Add(T* item) {
        if (!m_item) {
            m_item = item;
            return this;
        }
        CItemList* last = this;
        while (last->m_next) last = last->m_next;
        CItemList* node = new CItemList(item);
        node->m_prev = last;
        last->m_next = node;
        return node;
    }

    // Nodes from this one to the end; a lone empty head counts 1.
    int Count() const {
        int n = 0;
        for (const CItemList* node = this; node; node = node->m_next) ++n;
        return n;
    }

    // Node n counted from 1; null when the chain is shorter or a node on the way (this
    // one included) holds no item.
    CItemList* GetAt(int n) {
        if (n < 1) return nullptr;
        CItemList* node = this;
        for (int step = 1;; ++step) {
            if (!node || !node->m_item) return nullptr;
            if (step == n) return node;
            node = node->m_next;
        }
    }

    // Whether this node or a later one holds the item.
    bool Contains(const T* item) const {
        for (const CItemList* node = this; node; node = node->m_next) {
            if (node->m_item == item) return true;
        }
        return false;
    }

    // For lists that own their records: deletes the rest of the chain with its items, then
    // this node's item, then this node. Only for a head made with new.
    void DeleteAll() {
        CItemList* node = m_next;
        m_next = nullptr;
        while (node) {
            CItemList* next = node->m_next;
            node->m_next = nullptr;
            delete node->m_item;
            delete node;
            node = next;
        }
        delete m_item;
        m_item = nullptr;
        delete this;
    }

    T* GetItem() const { return m_item; }
    void SetItem(T* item) { m_item = item; }
    CItemList* GetNext() const { return m_next; }
    CItemList* GetPrev() const { return m_prev; }

    // Unlinks the rest of the chain from this node and hands it to the caller.
    CItemList* DetachNext() {
        CItemList* rest = m_next;
        m_next = nullptr;
        if (rest) rest->m_prev = nullptr;
        return rest;
    }

private:
    void DeleteRest() {
        // Iterative, so long chains cannot exhaust the stack.
        CItemList* node = m_next;
        m_next = nullptr;
        while (node) {
            CItemList* next = node->m_next;
            node->m_next = nullptr;
            delete node;
            node = next;
        }
    }

    T* m_item = nullptr;
    CItemList* m_next = nullptr;
    CItemList* m_prev = nullptr;
};
