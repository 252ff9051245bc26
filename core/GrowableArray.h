// GrowableArray<T>: the growable list of a mesh (its vertices, its
// triangles). It behaves like a std::vector for the few operations the mesh
// code uses, and adds one that a vector cannot offer: storage whose elements
// are constructed in place by several threads at once (marching cubes writes
// each slab of the surface from its own thread). A vector constructs every
// new element on the thread that grows it, which for a surface of a million
// triangles is a serial pass over a hundred megabytes before any thread can
// write.
//
// Owned by its mesh; not thread-safe except for the construction in place
// described at ReserveForConstruction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

template <class T> class GrowableArray {
  static_assert(std::is_nothrow_move_constructible_v<T>, "elements move when the storage grows");

public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  GrowableArray() noexcept = default;
  GrowableArray(const GrowableArray& other) { Append(other.begin(), other.end()); }
  GrowableArray(GrowableArray&& other) noexcept { swap(other); }
  GrowableArray& operator=(const GrowableArray& other) {
    if (this != &other) GrowableArray(other).swap(*this);
    return *this;
  }
  GrowableArray& operator=(GrowableArray&& other) noexcept {
    GrowableArray(std::move(other)).swap(*this);
    return *this;
  }
  ~GrowableArray() { Release(); }

  size_t size() const noexcept { return m_size; }
  size_t capacity() const noexcept { return m_capacity; }
  bool empty() const noexcept { return m_size == 0; }
  T* data() noexcept { return m_data; }
  const T* data() const noexcept { return m_data; }
  T* begin() noexcept { return m_data; }
  T* end() noexcept { return m_data + m_size; }
  const T* begin() const noexcept { return m_data; }
  const T* end() const noexcept { return m_data + m_size; }
  T& operator[](size_t i) noexcept { return m_data[i]; }
  const T& operator[](size_t i) const noexcept { return m_data[i]; }
  T& back() noexcept { return m_data[m_size - 1]; }
  const T& back() const noexcept { return m_data[m_size - 1]; }

  void swap(GrowableArray& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
  }

  // Destroys the elements; the storage stays.
  void clear() noexcept {
    std::destroy_n(m_data, m_size);
    m_size = 0;
  }

  void reserve(size_t n) {
    if (n > m_capacity) MoveTo(n);
  }

  // Value-initialised new elements, as std::vector::resize.
  void resize(size_t n) {
    if (n <= m_size) {
      std::destroy(m_data + n, m_data + m_size);
      m_size = n;
      return;
    }
    if (n > m_capacity) MoveTo(Grown(n));
    std::uninitialized_value_construct(m_data + m_size, m_data + n);
    m_size = n;
  }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }

  template <class... Args> T& emplace_back(Args&&... args) {
    if (m_size == m_capacity) {
      // The new element is built before the old ones move, so that an
      // argument referring into this array stays valid.
      Block fresh(Grown(m_size + 1));
      ::new (static_cast<void*>(fresh.data + m_size)) T(std::forward<Args>(args)...);
      std::uninitialized_move(m_data, m_data + m_size, fresh.data);
      Adopt(fresh, m_size + 1);
    } else {
      ::new (static_cast<void*>(m_data + m_size)) T(std::forward<Args>(args)...);
      ++m_size;
    }
    return back();
  }

  // Appends copies of [first, last), which may lie in this array.
  template <class It> void Append(It first, It last) {
    const size_t n = static_cast<size_t>(std::distance(first, last));
    if (n == 0) return;
    if (n > MaxSize() - m_size) throw std::length_error("GrowableArray: too many elements");
    if (m_size + n > m_capacity) {
      Block fresh(Grown(m_size + n));
      std::uninitialized_copy(first, last, fresh.data + m_size);
      std::uninitialized_move(m_data, m_data + m_size, fresh.data);
      Adopt(fresh, m_size + n);
    } else {
      std::uninitialized_copy(first, last, m_data + m_size);
      m_size += n;
    }
  }

  // Storage for n elements whose construction the caller takes over, after
  // which the caller states with AdoptConstructed how far it reaches. Until
  // then the elements from size() on are raw memory: different threads may
  // construct different elements there at the same time, while no thread
  // calls anything else of this array. Storage that must grow is replaced by
  // storage for exactly n elements (the old elements move along).
  T* ReserveForConstruction(size_t n) {
    if (n > m_capacity) MoveTo(n);
    return m_data;
  }

  // Every element from size() to n - 1 has been constructed in place
  // (n <= capacity()); they now belong to the array.
  void AdoptConstructed(size_t n) noexcept {
    if (n > m_size) m_size = n;
  }

private:
  // Storage for `count` elements, none constructed; freed unless adopted.
  struct Block {
    explicit Block(size_t n) : data(std::allocator<T>().allocate(n)), count(n) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
      if (data) std::allocator<T>().deallocate(data, count);
    }
    T* data = nullptr;
    size_t count = 0;
  };

  static size_t MaxSize() noexcept { return std::allocator_traits<std::allocator<T>>::max_size(std::allocator<T>()); }

  // Doubling, as a vector grows, so that appending one by one stays linear.
  size_t Grown(size_t needed) const {
    if (needed > MaxSize()) throw std::length_error("GrowableArray: too many elements");
    const size_t doubled = m_capacity > MaxSize() / 2 ? MaxSize() : 2 * m_capacity;
    return std::max(needed, doubled);
  }

  void MoveTo(size_t capacity) {
    Block fresh(capacity);
    std::uninitialized_move(m_data, m_data + m_size, fresh.data);
    Adopt(fresh, m_size);
  }

  // Takes over `fresh` (its first `size` elements constructed) in place of
  // the current storage, whose elements have been moved from.
  void Adopt(Block& fresh, size_t size) noexcept {
    Release();
    m_data = std::exchange(fresh.data, nullptr);
    m_capacity = fresh.count;
    m_size = size;
  }

  void Release() noexcept {
    std::destroy_n(m_data, m_size);
    if (m_data) std::allocator<T>().deallocate(m_data, m_capacity);
    m_data = nullptr;
    m_size = m_capacity = 0;
  }

  T* m_data = nullptr;
  size_t m_size = 0;
  size_t m_capacity = 0;
};
