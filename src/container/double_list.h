#pragma once
// The one list container: a doubly linked chain of heap nodes holding copies of plain records,
// and an iterator that also knows its 1-based position.
//
// Each element type supplies its match test as a free function found by argument-dependent
// lookup, declared next to the type:
//     int g_listMatch(const T& element, const T& key);   // 0 = match
// String-keyed types return the byte-wise comparison, so a sorted list orders by it.

#include <cstdint>
#include <new>

template <class T>
class g_DoubleList {
 public:
  struct g_DListElement {
    T value;
    g_DListElement* next = nullptr;
    g_DListElement* prev = nullptr;
  };

  static constexpr std::uint16_t sortedList = 2;

  // One all-zero record per type; lookups that find nothing return it, so callers may copy
  // from any result without testing it. Function-local so it exists before any static
  // initialiser of another file can ask for it.
  static T* emptyElement() {
    static T empty{};
    return &empty;
  }

  // Every list of one type shares this copy: a find result lives until the next find.
  static T* findCopy() {
    static T copy{};
    return &copy;
  }

  explicit g_DoubleList(std::uint16_t listFlags = 0) : flags(listFlags) {}
  g_DoubleList(const g_DoubleList&) = delete;
  g_DoubleList& operator=(const g_DoubleList&) = delete;
  ~g_DoubleList() { clear(); }

  int add(const T& value) {
    g_DListElement* node = makeNode(value);
    if (node == nullptr) return 0;
    if (head == nullptr) {
      head = tail = node;
    } else {
      g_DListElement* before = nullptr;
      if ((flags & sortedList) != 0) {
        for (g_DListElement* e = head; e != nullptr; e = e->next) {
          if (g_listMatch(static_cast<const T&>(e->value), value) > 0) {
            before = e;
            break;
          }
        }
      }
      if (before != nullptr) {
        node->next = before;
        node->prev = before->prev;
        if (before->prev != nullptr) {
          before->prev->next = node;
        } else {
          head = node;
        }
        before->prev = node;
      } else {
        node->prev = tail;
        tail->next = node;
        tail = node;
      }
    }
    ++count;
    return 1;
  }

  int addAtHead(const T& value) {
    g_DListElement* node = makeNode(value);
    if (node == nullptr) return 0;
    if (head == nullptr) {
      tail = node;
    } else {
      head->prev = node;
      node->next = head;
    }
    head = node;
    ++count;
    return 1;
  }

  T* find(const T& key) {
    g_DListElement* node = firstMatch(key);
    if (node == nullptr) return emptyElement();
    T* copy = findCopy();
    *copy = node->value;
    return copy;
  }

  int replace(const T& key, const T& value) {
    g_DListElement* node = firstMatch(key);
    if (node == nullptr) return 0;
    node->value = value;
    return 1;
  }

  int replaceAt(std::uint32_t position, const T& value) {
    if (position == 0 || position > count) return 0;
    g_DListElement* node = head;
    for (std::uint32_t i = 1; i < position; ++i) node = node->next;
    node->value = value;
    return 1;
  }

  int remove(const T& key) {
    g_DListElement* node = firstMatch(key);
    if (node == nullptr) return 0;
    if (node->prev != nullptr) {
      node->prev->next = node->next;
    } else {
      head = node->next;
    }
    if (node->next != nullptr) {
      node->next->prev = node->prev;
    } else {
      tail = node->prev;
    }
    delete node;
    --count;
    return 1;
  }

  void clear() {
    g_DListElement* node = head;
    while (node != nullptr) {
      g_DListElement* following = node->next;
      delete node;
      node = following;
    }
    head = tail = nullptr;
    count = 0;
  }

  g_DListElement* head = nullptr;
  g_DListElement* tail = nullptr;
  std::uint16_t flags = 0;
  std::uint32_t count = 0;

 private:
  static g_DListElement* makeNode(const T& value) {
    auto* node = new (std::nothrow) g_DListElement{};
    if (node == nullptr) return nullptr;
    node->value = value;
    return node;
  }

  g_DListElement* firstMatch(const T& key) const {
    for (g_DListElement* e = head; e != nullptr; e = e->next) {
      if (g_listMatch(static_cast<const T&>(e->value), key) == 0) return e;
    }
    return nullptr;
  }
};

template <class T>
class g_DoubleListIterator {
 public:
  using List = g_DoubleList<T>;
  using Node = typename List::g_DListElement;

  explicit g_DoubleListIterator(List& walked)
      : index(walked.head != nullptr ? 1 : 0),
        list(&walked),
        currentNode(walked.head),
        startNode(walked.head) {}
  virtual ~g_DoubleListIterator() = default;

  virtual T* current() {
    return currentNode != nullptr ? &currentNode->value : List::emptyElement();
  }

  virtual int isValid() { return (currentNode != nullptr && atStart == 0 && atEnd == 0) ? 1 : 0; }

  virtual T* postNext() {
    T* was = current();
    atStart = 0;
    if (list->head == nullptr || currentNode == nullptr) return List::emptyElement();
    if (currentNode->next == nullptr) atEnd = 1;
    if (atEnd == 0) {
      currentNode = currentNode->next;
      ++index;
    }
    return was;
  }

  virtual T* next() {
    if (list->head == nullptr || currentNode == nullptr) return List::emptyElement();
    atStart = 0;
    atEnd = currentNode->next == nullptr ? 1 : 0;
    if (atEnd == 0) {
      currentNode = currentNode->next;
      ++index;
    }
    return current();
  }

  virtual std::uint32_t restart() {
    atStart = atEnd = 0;
    currentNode = startNode;
    return position();
  }

  T* first() {
    atStart = atEnd = 0;
    currentNode = list->head;
    index = currentNode != nullptr ? 1 : 0;
    return current();
  }

  T* last() {
    atStart = atEnd = 0;
    currentNode = list->tail;
    index = currentNode != nullptr ? list->count : 0;
    return current();
  }

  T* previous() {
    if (list->head == nullptr || currentNode == nullptr) return List::emptyElement();
    atEnd = 0;
    atStart = currentNode->prev == nullptr ? 1 : 0;
    if (atStart == 0) {
      currentNode = currentNode->prev;
      --index;
    }
    return current();
  }

  T* postPrevious() {
    T* was = current();
    atEnd = 0;
    if (list->head == nullptr || currentNode == nullptr) return List::emptyElement();
    if (currentNode->prev == nullptr) atStart = 1;
    if (atStart == 0) {
      currentNode = currentNode->prev;
      --index;
    }
    return was;
  }

  // Position 0 is out of range like count + 1: walking 0 - 1 steps would run far past the tail.
  T* goTo(std::uint32_t target) {
    if (list->head == nullptr || target == 0 || target > list->count) return List::emptyElement();
    atStart = atEnd = 0;
    Node* node = list->head;
    for (std::uint32_t i = 1; i < target; ++i) node = node->next;
    currentNode = node;
    index = target;
    return current();
  }

  T* find(const T& key) {
    std::uint32_t at = 1;
    for (Node* node = list->head; node != nullptr && at <= list->count; node = node->next, ++at) {
      if (g_listMatch(static_cast<const T&>(node->value), key) == 0) {
        atStart = atEnd = 0;
        currentNode = node;
        index = at;
        return current();
      }
    }
    return List::emptyElement();
  }

  // Recounted from the head; a cursor without a node counts as one past the tail.
  std::uint32_t position() {
    std::uint32_t at = 1;
    for (Node* node = list->head; node != nullptr && node != currentNode; node = node->next) ++at;
    index = at;
    return index;
  }

  std::uint16_t atStart = 0;
  std::uint16_t atEnd = 0;
  std::uint32_t index = 0;
  List* list;
  Node* currentNode;
  Node* startNode;
};
