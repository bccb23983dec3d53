// The text of a rubric or sub-rubric: cp1251 bytes that either belong to
// the text (from the heap, or from the repertory's arena while an ArenaScope
// is active) or lie in bytes the repertory's arena keeps for as long as the
// model (the database file image a load parsed), which the text only refers
// to. It reads like a const std::string and converts to std::string_view;
// assigning copies. The bytes are not zero-terminated.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// Holds a pointer, a 32-bit length and a flag telling whether the bytes must be freed. Copies go
// through assign, while refer only points at bytes kept elsewhere. The declared copy operations
// suppress the implicit moves, so std::move on a NodeText still copies.
class NodeText {
 public:
  using size_type = std::size_t;
  using value_type = char;
  using const_iterator = const char*;
  using iterator = const char*;
  static constexpr size_type npos = std::string_view::npos;

  NodeText() = default;
  explicit NodeText(std::string_view text) { assign(text); }
  // The member initializers have already made this an empty text, so assign starts from a valid
  // state.
  NodeText(const NodeText& other) { assign(other.view()); }
  NodeText& operator=(const NodeText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  NodeText& operator=(std::string_view text) { return assign(text); }
  NodeText& operator=(const std::string& text) { return assign(std::string_view(text)); }
  // Needed beside the two overloads above: a literal converts equally well to std::string_view and
  // std::string, so the call would be ambiguous. The text must be non-null and zero-terminated.
  NodeText& operator=(const char* text) { return assign(std::string_view(text)); }
  ~NodeText() { release(); }

  NodeText& assign(std::string_view text);
  // Refers to bytes that outlive the text; nothing is copied.
  void refer(std::string_view text) {
    // Frees an own heap array before its pointer is lost and leaves heap_ false, so the referred
    // bytes are not deleted by this text. The argument must therefore not lie in that array, and
    // its length must fit in 32 bits.
    release();
    data_ = text.data();
    size_ = static_cast<uint32_t>(text.size());
  }
  NodeText& append(std::string_view text);
  NodeText& operator+=(std::string_view text) { return append(text); }
  // Unlike std::string, gives the heap array back instead of keeping its capacity.
  void clear() { release(); }
  void reserve(size_type) {}

  // Valid until the text is next changed or destroyed.
  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }

  const char* data() const noexcept { return data_; }
  size_type size() const noexcept { return size_; }
  size_type length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  char operator[](size_type i) const { return data_[i]; }
  char front() const { return data_[0]; }
  // Needs a non-empty text: size_ is unsigned, so 0 - 1 would wrap to 4294967295.
  char back() const { return data_[size_ - 1]; }
  const char* begin() const noexcept { return data_; }
  const char* end() const noexcept { return data_ + size_; }

  size_type find(std::string_view s, size_type pos = 0) const noexcept { return view().find(s, pos); }
  size_type find(char c, size_type pos = 0) const noexcept { return view().find(c, pos); }
  size_type rfind(std::string_view s, size_type pos = npos) const noexcept { return view().rfind(s, pos); }
  size_type rfind(char c, size_type pos = npos) const noexcept { return view().rfind(c, pos); }
  size_type find_first_not_of(std::string_view s, size_type pos = 0) const noexcept {
    return view().find_first_not_of(s, pos);
  }
  size_type find_first_of(std::string_view s, size_type pos = 0) const noexcept { return view().find_first_of(s, pos); }
  // Returns a separate copy. A pos equal to size() gives an empty string and a larger one throws
  // std::out_of_range.
  std::string substr(size_type pos = 0, size_type n = npos) const { return std::string(view().substr(pos, n)); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  int compare(std::string_view s) const noexcept { return view().compare(s); }

  friend bool operator==(const NodeText& a, const NodeText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const NodeText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const NodeText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const NodeText& a, const char* b) noexcept { return a.view() == b; }
  // Compares bytes as unsigned values, not by alphabet: in cp1251 Ё is 0xA8 and sorts before А,
  // 0xC0. A prefix sorts before the longer text.
  friend std::strong_ordering operator<=>(const NodeText& a, const NodeText& b) noexcept { return a.view() <=> b.view(); }
  friend std::strong_ordering operator<=>(const NodeText& a, std::string_view b) noexcept { return a.view() <=> b; }

  friend std::string operator+(const NodeText& a, std::string_view b) { return cat(a.view(), b); }
  friend std::string operator+(std::string_view a, const NodeText& b) { return cat(a, b.view()); }
  friend std::string operator+(const NodeText& a, const std::string& b) { return cat(a.view(), b); }
  friend std::string operator+(const std::string& a, const NodeText& b) { return cat(a, b.view()); }
  friend std::string operator+(const NodeText& a, const char* b) { return cat(a.view(), b); }
  friend std::string operator+(const char* a, const NodeText& b) { return cat(a, b.view()); }
  // The view points at the parameter b, which lives until cat has copied it.
  friend std::string operator+(const NodeText& a, char b) { return cat(a.view(), std::string_view(&b, 1)); }
  friend std::string operator+(char a, const NodeText& b) { return cat(std::string_view(&a, 1), b.view()); }
  friend std::ostream& operator<<(std::ostream& os, const NodeText& t) { return os << t.view(); }

 private:
  static std::string cat(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
  }
  void release() noexcept {
    // Arena and referred bytes have heap_ false and are left alone.
    if (heap_) delete[] const_cast<char*>(data_);
    // An empty literal rather than null keeps data() usable, and with heap_ false a second release
    // does no harm.
    data_ = "";
    size_ = 0;
    heap_ = false;
  }

  const char* data_ = "";
  uint32_t size_ = 0;
  bool heap_ = false;  // data_ is this text's own heap array
};
