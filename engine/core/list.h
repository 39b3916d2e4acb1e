// list.h - reference-type containers for authored data, and the engine's walked lists.
//
// List<T> and Shared<T> behave like the lists and records of a managed
// language: copying the handle shares the same storage, so handing a list to
// another component and changing it there is seen by everyone holding it.
// Copying a template (Scene::instantiate) is the one place that duplicates
// them, so a placed copy owns its own lists.
//
// Indexing through at() or [] is checked: an index outside the list throws
// std::out_of_range, which the fault guard turns into "this step ends".
//
// WalkedList<T> is the engine's own list of things it walks once a frame
// (a system's components, a button's listeners), and holds the one rule for a
// list that changes while it is walked:
//   - an item added during a walk joins the end of the list and is first
//     visited by the next walk;
//   - an item removed during a walk is not visited from then on; its place is
//     swept when the outermost walk ends, so no walk loses its place;
//   - a walk started inside another (a callback walking the same list) sees the
//     list as it is when that inner walk begins.
// The list itself outlives every walk over it: the objects that own such lists
// are destroyed only at the end of a frame (Engine::destroy), never mid-walk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace era {

template <class T>
class List {
public:
    List() : items_(std::make_shared<std::vector<T>>()) {}
    List(std::initializer_list<T> items) : items_(std::make_shared<std::vector<T>>(items)) {}

    int Count() const { return static_cast<int>(items_->size()); }
    bool empty() const { return items_->empty(); }

    T& at(int index) { return items_->at(checked(index)); }
    const T& at(int index) const { return items_->at(checked(index)); }
    T& operator[](int index) { return at(index); }
    const T& operator[](int index) const { return at(index); }

    void Add(const T& item) { items_->push_back(item); }
    void RemoveAt(int index) { items_->erase(items_->begin() + checked(index)); }
    void Clear() { items_->clear(); }
    bool Contains(const T& item) const {
        return std::find(items_->begin(), items_->end(), item) != items_->end();
    }

    auto begin() { return items_->begin(); }
    auto end() { return items_->end(); }
    auto begin() const { return items_->cbegin(); }
    auto end() const { return items_->cend(); }

    std::vector<T>& vector() { return *items_; }
    const std::vector<T>& vector() const { return *items_; }

    // Same storage (shared), not merely equal contents.
    bool sameAs(const List& other) const { return items_ == other.items_; }
    // A new list with copies of the items.
    List duplicate() const {
        List copy;
        *copy.items_ = *items_;
        return copy;
    }

private:
    size_t checked(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= items_->size()) {
            throw std::out_of_range("index " + std::to_string(index) + " outside a list of " +
                                    std::to_string(items_->size()));
        }
        return static_cast<size_t>(index);
    }
    std::shared_ptr<std::vector<T>> items_;
};

template <class T>
class WalkedList {
    struct Entry {
        T item;
        bool live;
    };

public:
    // Appends; during a walk the item waits for the next one. An item is
    // listed once: whoever adds it adds it once (on entering the scene).
    void add(T item) {
        entries_.push_back({std::move(item), true});
        ++live_;
    }
    // Removes every entry `pred` holds for; during a walk they are marked and swept after it.
    template <class Pred>
    void removeIf(Pred pred) {
        for (size_t i = head_; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (e.live && pred(static_cast<const T&>(e.item))) {
                e.live = false;
                --live_;
            }
        }
        settle();
    }
    // Removes the item's entry. Whole scenes leave in the order they joined, so
    // the search starts past the entries already removed: taking every item out
    // one by one costs the list's length, not its square.
    void remove(const T& item) {
        for (size_t i = head_; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (e.live && e.item == item) {
                e.live = false;
                --live_;
                break;
            }
        }
        settle();
    }
    void clear() {
        removeIf([](const T&) { return true; });
    }
    bool contains(const T& item) const {
        for (size_t i = head_; i < entries_.size(); ++i) {
            if (entries_[i].live && entries_[i].item == item) return true;
        }
        return false;
    }
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }
    void reserve(size_t n) { entries_.reserve(n); }

    // Visits the items there when the walk began, in order, skipping those
    // removed meanwhile. `visit` gets its own copy: the storage may move under it.
    template <class F>
    void walk(F&& visit) {
        struct Depth {
            WalkedList& list;
            explicit Depth(WalkedList& l) : list(l) { ++list.depth_; }
            ~Depth() {
                if (--list.depth_ == 0) list.sweep();
            }
        } depth(*this);
        const size_t count = entries_.size();
        for (size_t i = head_; i < count; ++i) {
            if (!entries_[i].live) continue;
            T item = entries_[i].item;
            visit(item);
        }
    }

    // Plain iteration over the live items, for a pass that runs no game code
    // (and so cannot change the list).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const_iterator(const Entry* at, const Entry* end) : at_(at), end_(end) { skip(); }
        const T& operator*() const { return at_->item; }
        const T* operator->() const { return &at_->item; }
        const_iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }
        bool operator!=(const const_iterator& o) const { return at_ != o.at_; }

    private:
        void skip() {
            while (at_ != end_ && !at_->live) ++at_;
        }
        const Entry* at_;
        const Entry* end_;
    };
    const_iterator begin() const { return {entries_.data() + head_, entries_.data() + entries_.size()}; }
    const_iterator end() const {
        const Entry* e = entries_.data() + entries_.size();
        return {e, e};
    }

private:
    // After removals: step past the removed entries at the front, and outside
    // a walk sweep once they outnumber the live ones (a sweep per removal made
    // emptying a list quadratic). Walks and iteration skip the rest.
    void settle() {
        while (head_ < entries_.size() && !entries_[head_].live) ++head_;
        if (depth_ == 0 && entries_.size() - live_ > live_) sweep();
    }
    void sweep() {
        if (live_ == entries_.size()) return;
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return !e.live; }),
                       entries_.end());
        head_ = 0;
    }

    std::vector<Entry> entries_;
    size_t live_ = 0;
    size_t head_ = 0;  // entries before it are all removed
    int depth_ = 0;
};

template <class T>
class Shared {
public:
    Shared() : value_(std::make_shared<T>()) {}
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    bool sameAs(const Shared& other) const { return value_ == other.value_; }
    Shared duplicate() const {
        Shared copy;
        *copy.value_ = *value_;
        return copy;
    }

private:
    std::shared_ptr<T> value_;
};

}  // namespace era
