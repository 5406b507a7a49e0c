#pragma once

#include <cstdint>

#include "framework/ml_string.h"

// The framework's configuration text: named symbols, each with an optional
// property list "(NAME = value, ...)" and an optional block "{ ... }" of child
// items; values are integers, reals or quoted strings.
//
//   PADS {
//       ASSIGN_PORT_A {
//           KO_PAD_UP(KIND = "Axe") { 1, "<", -100 },
//       },
//   }
//
// KoPropertyTree::Parse reads such a text into a tree of KoPropertyNode
// objects and KoPropertyTree::Write turns a tree back into text. Main thread
// only.

// Character classes of the lexer.
constexpr uint8_t KO_PROPERTY_CLASS_NAME = 0x80;         // A-Z a-z _
constexpr uint8_t KO_PROPERTY_CLASS_DIGIT = 0x40;        // 0-9
constexpr uint8_t KO_PROPERTY_CLASS_SPACE = 0x20;        // space, tab, LF, FF, CR
constexpr uint8_t KO_PROPERTY_CLASS_CONTROL = 0x10;      // 0-31 and 127
constexpr uint8_t KO_PROPERTY_CLASS_NUMBER_SIGN = 0x08;  // + - .
constexpr uint8_t KO_PROPERTY_CLASS_QUOTE = 0x04;        // "
constexpr uint8_t KO_PROPERTY_CLASS_PUNCTUATION = 0x02;  // { } ( ) , = and 0

// Builds the character-class table (first call only). Parse also makes sure
// it is built.
void KoPropertyInitCharClass();
// The class bits of a byte.
uint8_t KoPropertyGetCharClass(uint8_t byte);

// Deepest block nesting Parse accepts.
constexpr int KO_PROPERTY_MAX_DEPTH = 256;

// Value types; the lazy bit marks a number not yet read from its text.
constexpr uint32_t KO_PROPERTY_TYPE_INT = 0;
constexpr uint32_t KO_PROPERTY_TYPE_REAL = 1;
constexpr uint32_t KO_PROPERTY_TYPE_STRING = 2;
constexpr uint32_t KO_PROPERTY_TYPE_LAZY = 0x80000000u;

// A value: its text as read or as formatted on demand, its number once known
// and its type. Copies share the text.
struct KoPropertyValue {
    MlString text;
    union {
        int32_t i;
        float f;
    } number = {0};
    uint32_t type = KO_PROPERTY_TYPE_INT;

    // Replace the value (a number drops the old text; a string keeps no number).
    void SetInt(int32_t value);
    void SetReal(float value);
    void SetString(const char* value);
    void SetString(const MlString& value);

    // Reads a lazy value's number from its text (integers saturate at the
    // int32 range) and clears the lazy bit.
    void Resolve();
    // Integer: the number; real: truncated toward zero (saturating, NaN 0);
    // string: its text read as an integer; other types 0.
    int32_t GetInt();
    // Integer converted; real: the number; string: its text read as a real.
    float GetReal();
    // The text, made with "%d" or "%f" from the number when empty (not for a
    // lazy value); never null.
    const char* GetText();
    // The text, between double quotes for a string (no escaping).
    MlString GetQuotedText();
};

// One NAME = value of a node, in insertion order.
struct KoProperty {
    MlString name;
    KoPropertyValue value;
    MlString comment;
    KoProperty* next = nullptr;
};

class KoPropertyTree;

// A node of a document. kind: 0 value, 1 symbol, 2 root, -2 just made by
// AddChild or InsertChild. A symbol's value is its name (a string). A node
// owns its children, its properties and its string references; deleting it
// deletes its subtree and unlinks it from its parent and siblings. Names are
// compared byte for byte with each child's text.
class KoPropertyNode {
public:
    static constexpr int32_t kValue = 0;
    static constexpr int32_t kSymbol = 1;
    static constexpr int32_t kRoot = 2;
    static constexpr int32_t kNew = -2;

    KoPropertyNode() = default;
    virtual ~KoPropertyNode();
    KoPropertyNode(const KoPropertyNode&) = delete;
    KoPropertyNode& operator=(const KoPropertyNode&) = delete;

    // Makes this node a root: kind 2, string value "ROOT".
    void InitRoot();

    int32_t GetKind() const { return m_Kind; }
    void SetKind(int32_t kind) { m_Kind = kind; }
    KoPropertyValue* GetValue() { return &m_Value; }
    // The text of the node's value ("" when none).
    const char* GetText() { return m_Value.GetText(); }
    // Written by the writer as "// " lines above the node; "" clears it.
    const MlString& GetComment() const { return m_Comment; }
    void SetComment(const char* comment) { m_Comment = MlString(comment); }

    KoPropertyNode* GetParent() const { return m_Parent; }
    KoPropertyNode* GetFirstChild() const { return m_FirstChild; }
    KoPropertyNode* GetLastChild() const { return m_LastChild; }
    KoPropertyNode* GetNext() const { return m_Next; }
    KoPropertyNode* GetPrevious() const { return m_Previous; }

    // --- Children ---
    int32_t GetChildCount() const;
    // Null for a negative index or one past the end.
    KoPropertyNode* GetChild(int32_t index) const;
    // Children whose text equals name (0 for a null name).
    int32_t CountChildren(const char* name) const;
    // The n-th (from 0) child whose text equals name; null when n < 0 or none.
    KoPropertyNode* FindChild(const char* name, int32_t n) const;
    // The first later sibling whose text equals name, or null.
    KoPropertyNode* FindNext(const char* name) const;

    // A new child of kind -2 with an integer value 0, after the last child.
    KoPropertyNode* AddChild();
    // The same placed at index: at the front for 0 or less, at the end past
    // the end.
    KoPropertyNode* InsertChild(int32_t index);
    // Deletes the child at index (below 0 acts as 0; past the end nothing).
    void DeleteChild(int32_t index);
    // Deletes the n-th (from 0) child whose text equals name.
    void DeleteChildNamed(const char* name, int32_t n);
    // Copies kind and value (text shared) and the property list (strings
    // shared) of source, replacing this node's properties, then appends a deep
    // copy of every child of source. The comment is not copied. Source may be
    // this node or one of its relatives: the children copied are the ones
    // source had before the call.
    void CopyFrom(KoPropertyNode* source);
    // Unlinks this node from its parent and siblings and returns a new
    // document whose only child it is.
    KoPropertyTree* Detach();
    // Moves every child of source, in order, so that the first of them lands
    // at position (front for 0 or less or when this node has no children, end
    // past the end), then deletes source. Refused (nothing changes) when
    // source is null, this node or one of its ancestors.
    void MoveChildren(KoPropertyNode* source, int32_t position);

    // --- Properties ---
    int32_t GetPropertyCount() const;
    // The value, or the shared empty value (a string without text) when
    // there is no such property. The shared value must not be changed.
    KoPropertyValue* GetProperty(const char* name);
    // The value, or defaultValue.
    KoPropertyValue* FindProperty(const char* name, KoPropertyValue* defaultValue);
    // The value at index (below 0 acts as 0); past the end the shared empty
    // value, or defaultValue for the second form.
    KoPropertyValue* GetPropertyAt(int32_t index);
    KoPropertyValue* GetPropertyAt(int32_t index, KoPropertyValue* defaultValue);
    // The name at index ("" for a null name; below 0 acts as 0); null past the
    // end.
    const char* GetPropertyName(int32_t index) const;
    // Replaces the value of the first property with that name (the text form
    // also renews the name) or appends a new property. The text is shared.
    void SetProperty(const MlString& name, const KoPropertyValue& value);
    void SetProperty(const char* name, const KoPropertyValue& value);
    // Removes the first property with that name.
    void RemoveProperty(const char* name);
    // 1 when present, else 0.
    int HasProperty(const char* name) const;
    // Sets the comment of the first property with that name (or at index; a
    // negative index does nothing); an empty text clears it.
    void SetPropertyComment(const char* name, const char* comment);
    void SetPropertyComment(const char* name, const MlString& comment);
    void SetPropertyCommentAt(int32_t index, const char* comment);
    void SetPropertyCommentAt(int32_t index, const MlString& comment);
    // The comment ("" for none); null when there is no such property (index:
    // past the end or negative).
    const char* GetPropertyComment(const char* name) const;
    const char* GetPropertyCommentAt(int32_t index) const;

    KoProperty* GetFirstProperty() const { return m_FirstProperty; }

private:
    friend class KoPropertyParser;

    void LinkChild(KoPropertyNode* child, KoPropertyNode* before);
    void Unlink();
    KoProperty* FindPropertyRecord(const char* name) const;
    KoProperty* PropertyRecordAt(int32_t index) const;
    void DeleteProperties();

    int32_t m_Kind = kValue;
    KoPropertyValue m_Value;
    MlString m_Comment;
    KoPropertyNode* m_Next = nullptr;
    KoPropertyNode* m_Previous = nullptr;
    KoPropertyNode* m_Parent = nullptr;
    KoPropertyNode* m_FirstChild = nullptr;
    KoPropertyNode* m_LastChild = nullptr;
    KoProperty* m_FirstProperty = nullptr;
};

// A document: a root node (kind 2, "ROOT") whose children are the text's
// top-level items. Delete it with delete (or KoPropertyDeleteNode).
class KoPropertyTree : public KoPropertyNode {
public:
    KoPropertyTree() { InitRoot(); }
    ~KoPropertyTree() override = default;

    // Parses a zero-terminated text (read in place, not kept). Returns a new
    // document, or null after a syntax error: a Shift-JIS message with the
    // line number ("(%d" + "line" + "):%s\n") is printed through
    // KoPrintWarning and nothing of the tree survives. Blocks nested deeper
    // than KO_PROPERTY_MAX_DEPTH are refused the same way.
    static KoPropertyTree* Parse(const char* text);
    // The same, but a syntax error's message (line number and reason, no
    // line feed) goes to *error instead of being printed, so that a loader
    // can name its file in one message of its own. error may be null.
    static KoPropertyTree* Parse(const char* text, MlString* error);
    // Every child of node written at depth 0 (node itself is not written).
    // With oneLineComments a property's comment follows it on its line,
    // otherwise it stands on its own lines above it. The text parses back to
    // the same tree (comments aside). Null for a null node or no children.
    static MlString Write(KoPropertyNode* node, bool oneLineComments);
    // A new document whose only child is a deep copy of node.
    static KoPropertyTree* CreateWithCopy(KoPropertyNode* node);
    // A new document that is itself a deep copy of node (kind and value too).
    static KoPropertyTree* CreateCopy(KoPropertyNode* node);
};

// Appends node (not its siblings) to out at the given depth.
void KoPropertyWriteNode(MlString* out, KoPropertyNode* node, int32_t depth, bool oneLineComments);
// The comment as "// " lines joined by a line feed and indentation.
MlString KoPropertyMakeComment(const MlString& comment, const MlString& indentation);
// Deletes node when not null.
void KoPropertyDeleteNode(KoPropertyNode* node);
