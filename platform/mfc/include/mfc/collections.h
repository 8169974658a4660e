// The collection classes: growable arrays and hash maps with the operations
// and index rules of the programs' code (indices are INT_PTR; a bad index is
// a programming error and throws std::out_of_range).
#pragma once

#include <mfc/string.h>
#include <mfc/types.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace mfc {

// Provides a growable array and an insertion-ordered hash map, each a thin layer over standard
// containers. The array's element access goes through one bounds check that throws, while the
// growing and inserting calls accept an index past the end and fill the gap with value-initialized
// elements. The map keeps its values in a hash table and its keys a second time in a vector, and
// the two must change together because iteration walks the vector and looks each value up in the
// table.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return v_.empty(); }
  // growBy is a capacity hint only.
  void SetSize(INT_PTR size, INT_PTR growBy = -1) {
    (void)growBy;
    // A negative size empties the array instead of throwing; new elements are value-initialized,
    // so numbers and pointers start at zero.
    v_.resize(static_cast<size_t>(size < 0 ? 0 : size));
  }
  // Clearing keeps the allocated capacity; FreeExtra is the call that asks for it to be released.
  void RemoveAll() { v_.clear(); }
  void FreeExtra() { v_.shrink_to_fit(); }
  TYPE& ElementAt(INT_PTR i) { return v_.at(Index(i)); }
  const TYPE& GetAt(INT_PTR i) const { return v_.at(Index(i)); }
  void SetAt(INT_PTR i, ARG_TYPE value) { v_.at(Index(i)) = value; }
  // Grows the array when the index is past its end.
  void SetAtGrow(INT_PTR i, ARG_TYPE value) {
    if (i < 0) throw std::out_of_range("CArray index");
    if (static_cast<size_t>(i) >= v_.size()) v_.resize(static_cast<size_t>(i) + 1);
    v_[static_cast<size_t>(i)] = value;
  }
  INT_PTR Add(ARG_TYPE value) {
    v_.push_back(value);
    return GetSize() - 1;
  }
  INT_PTR Append(const CArray& other) {
    // The old size is the index the first appended element will get, so it must be read before the
    // insert.
    INT_PTR first = GetSize();
    v_.insert(v_.end(), other.v_.begin(), other.v_.end());
    return first;
  }
  void Copy(const CArray& other) { v_ = other.v_; }
  void InsertAt(INT_PTR i, ARG_TYPE value, INT_PTR count = 1) {
    if (i < 0) throw std::out_of_range("CArray index");
    // With 3 elements, inserting at 5 first grows the array to 5, then places the value at index
    // 5.
    if (static_cast<size_t>(i) > v_.size()) v_.resize(static_cast<size_t>(i));
    v_.insert(v_.begin() + i, static_cast<size_t>(count), value);
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    // With 5 elements, removing 2 from index 3 passes and removing 3 throws. An index equal to the
    // size is accepted only with a count of 0.
    if (i < 0 || count < 0 || static_cast<size_t>(i + count) > v_.size()) throw std::out_of_range("CArray index");
    v_.erase(v_.begin() + i, v_.begin() + i + count);
  }
  // The pointer holds only until an operation reallocates the storage.
  TYPE* GetData() { return v_.data(); }
  const TYPE* GetData() const { return v_.data(); }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
  const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }

 private:
  size_t Index(INT_PTR i) const {
    if (i < 0 || static_cast<size_t>(i) >= v_.size()) throw std::out_of_range("CArray index");
    return static_cast<size_t>(i);
  }
  std::vector<TYPE> v_;
};

class CStringArray : public CArray<CString, LPCTSTR> {};
using CUIntArray = CArray<UINT, UINT>;
using CDWordArray = CArray<DWORD, DWORD>;
using CWordArray = CArray<WORD, WORD>;
using CByteArray = CArray<BYTE, BYTE>;
using CPtrArray = CArray<void*, void*>;

// A position in a map's iteration (GetStartPosition / GetNextAssoc).
struct __POSITION;
using POSITION = __POSITION*;

template <class KEY>
struct CMapHash {
  size_t operator()(const KEY& k) const { return std::hash<KEY>()(k); }
};
template <>
struct CMapHash<CString> {
  size_t operator()(const CString& k) const { return std::hash<std::string>()(k.str()); }
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  INT_PTR GetCount() const { return static_cast<INT_PTR>(m_.size()); }
  INT_PTR GetSize() const { return GetCount(); }
  BOOL IsEmpty() const { return m_.empty(); }
  // On a miss, value is left untouched and no entry is added, unlike operator[].
  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    auto it = m_.find(KEY(key));
    if (it == m_.end()) return FALSE;
    value = it->second;
    return TRUE;
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) { Touch(KEY(key)) = value; }
  VALUE& operator[](ARG_KEY key) { return Touch(KEY(key)); }
  BOOL RemoveKey(ARG_KEY key) {
    auto it = m_.find(KEY(key));
    if (it == m_.end()) return FALSE;
    // The key is erased here first because it->first dies with the map entry. The search is
    // linear, and later keys move down one, so positions obtained earlier shift too.
    order_.erase(std::find(order_.begin(), order_.end(), it->first));
    m_.erase(it);
    return TRUE;
  }
  void RemoveAll() {
    m_.clear();
    order_.clear();
  }
  void InitHashTable(UINT size, BOOL = TRUE) { m_.reserve(size); }
  // Iteration in insertion order; a position is the next entry's number plus one.
  POSITION GetStartPosition() const { return order_.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t{1}); }
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    // A null position wraps to the largest size_t here and so fails the range check.
    auto i = static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
    if (i >= order_.size()) throw std::out_of_range("CMap position");
    key = order_[i];
    value = m_.at(key);
    // With 3 entries, position 1 reads index 0 and becomes 2; position 3 reads index 2 and becomes
    // null, ending the loop.
    pos = i + 1 < order_.size() ? reinterpret_cast<POSITION>(uintptr_t{i + 2}) : nullptr;
  }

 private:
  // Only a key new to the table is appended to the order, so overwriting a value keeps its place;
  // a new value starts value-initialized.
  VALUE& Touch(const KEY& key) {
    auto [it, fresh] = m_.try_emplace(key);
    if (fresh) order_.push_back(key);
    return it->second;
  }
  std::unordered_map<KEY, VALUE, CMapHash<KEY>> m_;
  std::vector<KEY> order_;
};

using CMapStringToString = CMap<CString, LPCTSTR, CString, LPCTSTR>;
using CMapStringToPtr = CMap<CString, LPCTSTR, void*, void*>;
using CMapWordToPtr = CMap<WORD, WORD, void*, void*>;
using CMapPtrToPtr = CMap<void*, void*, void*, void*>;

}  // namespace mfc
