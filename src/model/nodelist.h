// The nodes under a node (the sub-rubrics of a rubric), in order and owned:
// an array of pointers that deletes its nodes with it. The array comes from
// the heap, or, in a database load, from the repertory's arena together
// with the nodes, so that reading a rubric takes nothing from the heap (a
// heap array per rubric was a tenth of the load).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

template <class Node>
class NodeList {
 public:
  NodeList() = default;
  ~NodeList() { clear(); }
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Node* operator[](std::size_t i) const { return items_[i]; }
  Node* front() const { return items_[0]; }
  Node* const* begin() const { return items_; }
  Node* const* end() const { return items_ + size_; }

  void push_back(std::unique_ptr<Node> node) {
    if (size_ == capacity_) moveTo(capacity_ < 4 ? 4 : capacity_ + capacity_ / 2);
    items_[size_++] = node.release();
  }
  void reserve(std::size_t count) {
    if (count > capacity_) moveTo(static_cast<uint32_t>(count));
  }
  // Deletes the node at i; the later ones move up.
  void erase(std::size_t i) {
    Node* gone = items_[i];
    std::memmove(items_ + i, items_ + i + 1, (size_ - i - 1) * sizeof(Node*));
    --size_;
    delete gone;
  }
  // Deletes every node and gives the array back.
  void clear() {
    for (std::size_t i = 0; i < size_; ++i) delete items_[i];
    if (!inArena_) delete[] items_;
    items_ = nullptr;
    size_ = capacity_ = 0;
    inArena_ = false;
  }
  void shrink_to_fit() {
    if (size_ != capacity_ && !inArena_) moveTo(size_);
  }
  // Takes over `count` nodes whose pointers the caller put in an array of
  // the arena (which frees it with its blocks); the list must be empty.
  void adoptArenaArray(Node** items, std::size_t count) {
    items_ = items;
    size_ = capacity_ = static_cast<uint32_t>(count);
    inArena_ = true;
  }

 private:
  // The pointers into a heap array of `capacity` (at least size_).
  void moveTo(uint32_t capacity) {
    Node** items = capacity ? new Node*[capacity] : nullptr;
    if (size_) std::memcpy(items, items_, size_ * sizeof(Node*));
    if (!inArena_) delete[] items_;
    items_ = items;
    capacity_ = capacity;
    inArena_ = false;
  }

  Node** items_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  bool inArena_ = false;
};
