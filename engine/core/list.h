// list.h - reference-type containers for authored data.
//
// List<T> and Shared<T> behave like the lists and records of a managed
// language: copying the handle shares the same storage, so handing a list to
// another component and changing it there is seen by everyone holding it.
// Copying a template (Scene::instantiate) is the one place that duplicates
// them, so a placed copy owns its own lists.
//
// Indexing through at() or [] is checked: an index outside the list throws
// std::out_of_range, which the fault guard turns into "this step ends".
#pragma once

#include <algorithm>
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
