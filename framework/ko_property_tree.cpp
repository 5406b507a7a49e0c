/*
 * Turns text made of named symbols, property lists and values into a tree of nodes, and writes
 * such a tree back as text. The lexer feeds three parsing steps that call each other and link each
 * new node into the tree before reading on, so a failed parse is cleaned up by deleting the
 * document. Values keep the text they were read from and are converted on the first numeric read.
 * A node owns its children and its property records, and its destructor also takes it out of its
 * parent's list. Comments in the text are skipped by the parser; those the writer prints come from
 * the comment fields of nodes and properties.
 */
#include "framework/ko_property_tree.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "framework/ko_print.h"

// --- Character classes -------------------------------------------------------

namespace {

// One byte of class bits for each character value. The array sits in a struct because a constexpr
// function cannot return a bare array.
struct CharClassTable {
    uint8_t bits[256];
};

constexpr CharClassTable MakeCharClassTable() {
    CharClassTable table{};
    for (int c = 0; c < 256; ++c) {
        uint8_t bits = 0;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') bits |= KO_PROPERTY_CLASS_NAME;
        if (c >= '0' && c <= '9') bits |= KO_PROPERTY_CLASS_DIGIT;
        // Tab, line feed, form feed and carriage return get the control bit below as well: between
        // tokens they are skipped as space, but inside a quoted string they end it with an error.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') bits |= KO_PROPERTY_CLASS_SPACE;
        if (c < 32 || c == 127) bits |= KO_PROPERTY_CLASS_CONTROL;
        if (c == '+' || c == '-' || c == '.') bits |= KO_PROPERTY_CLASS_NUMBER_SIGN;
        if (c == '"') bits |= KO_PROPERTY_CLASS_QUOTE;
        // The terminator counts as punctuation so that Lex returns it as an ordinary token, whose
        // code 0 is kTokenEnd.
        if (c == '{' || c == '}' || c == '(' || c == ')' || c == ',' || c == '=' || c == 0) {
            bits |= KO_PROPERTY_CLASS_PUNCTUATION;
        }
        table.bits[c] = bits;
    }
    return table;
}

// Built at compile time, so it is ready before any parse.
constexpr CharClassTable kCharClass = MakeCharClassTable();

// Plain char may be signed, so a byte such as 0x83 could be negative; the cast keeps the index
// within 0 to 255.
uint8_t ClassOf(char c) { return kCharClass.bits[static_cast<unsigned char>(c)]; }

}  // namespace

void KoPropertyInitCharClass() {}

uint8_t KoPropertyGetCharClass(uint8_t byte) { return kCharClass.bits[byte]; }

// --- Values ------------------------------------------------------------------

namespace {

// Must stay above g_EmptyValue, which copies it: within one source file such objects are
// initialised from top to bottom.
const KoPropertyValue kEmptyValueTemplate = [] {
    KoPropertyValue value;
    value.type = KO_PROPERTY_TYPE_STRING;
    return value;
}();
// Returned when a property is missing; nothing changes it (a string without
// text has nothing to resolve or format).
KoPropertyValue g_EmptyValue = kEmptyValueTemplate;

// atoi with the result held to the int32 range (atoi itself is undefined on
// overflow).
int32_t TextToInt(const char* text) {
    // Reading stops at the first character that does not fit a decimal number, so "12abc" gives 12
    // and text without leading digits gives 0. "3000000000" fits long long and is then held to
    // 2147483647.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// atof narrowed to float; values beyond the float range become infinities.
float TextToReal(const char* text) {
    double value = std::atof(text);
    // The bound is the largest finite float. Narrowing a double beyond it is undefined, so the
    // infinities are chosen by hand; NaN fails both comparisons and passes through the cast.
    if (value > 3.4028234663852886e38) return INFINITY;
    if (value < -3.4028234663852886e38) return -INFINITY;
    return static_cast<float>(value);
}

int32_t TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

void KoPropertyValue::SetInt(int32_t value) {
    // The text doubles as a cache for GetText, so the old one has to go, or GetText would keep
    // returning it instead of formatting the new number.
    text.Release();
    number.i = value;
    type = KO_PROPERTY_TYPE_INT;
}

void KoPropertyValue::SetReal(float value) {
    text.Release();
    number.f = value;
    type = KO_PROPERTY_TYPE_REAL;
}

void KoPropertyValue::SetString(const char* value) { SetString(MlString(value)); }

void KoPropertyValue::SetString(const MlString& value) {
    text = value;
    number.i = 0;
    type = KO_PROPERTY_TYPE_STRING;
}

// Clears the lazy flag first, so the comparisons see the plain type and the conversion happens
// once. The text stays, which is why a number read as "1.50" is written back with the same
// spelling. For a string the flag is all that changes.
void KoPropertyValue::Resolve() {
    type &= ~KO_PROPERTY_TYPE_LAZY;
    if (type == KO_PROPERTY_TYPE_INT) {
        number.i = TextToInt(text.GetText());
    } else if (type == KO_PROPERTY_TYPE_REAL) {
        number.f = TextToReal(text.GetText());
    }
}

// Converts on demand between types: a lazy real with the text "2.75" is resolved to 2.75 and then
// truncated to 2. A string is parsed again on each call and keeps its type.
int32_t KoPropertyValue::GetInt() {
    if (type & KO_PROPERTY_TYPE_LAZY) Resolve();
    switch (type) {
        case KO_PROPERTY_TYPE_INT:
            return number.i;
        case KO_PROPERTY_TYPE_REAL:
            return TruncateToInt(number.f);
        case KO_PROPERTY_TYPE_STRING:
            return TextToInt(text.GetText());
        default:
            return 0;
    }
}

float KoPropertyValue::GetReal() {
    if (type & KO_PROPERTY_TYPE_LAZY) Resolve();
    switch (type) {
        case KO_PROPERTY_TYPE_INT:
            return static_cast<float>(number.i);
        case KO_PROPERTY_TYPE_REAL:
            return number.f;
        case KO_PROPERTY_TYPE_STRING:
            return TextToReal(text.GetText());
        default:
            return 0.0f;
    }
}

const char* KoPropertyValue::GetText() {
    // Formats just when there is no text yet, and keeps the result in the value: after
    // SetReal(1.5f) this gives "1.500000". An empty value that is still lazy matches neither type
    // below and stays without text until a numeric read has resolved it.
    if (text.IsEmpty()) {
        if (type == KO_PROPERTY_TYPE_INT) {
            text.Format("%d", number.i);
        } else if (type == KO_PROPERTY_TYPE_REAL) {
            text.Format("%f", static_cast<double>(number.f));
        }
    }
    return text.GetText();
}

MlString KoPropertyValue::GetQuotedText() {
    // Called for its side effect: it fills the text member of a number that has none, and both
    // returns below use that member.
    GetText();
    // The lazy flag is masked off because a parsed string may not have been resolved yet. Numbers
    // are returned bare, so that parsing the output again yields numbers and not strings.
    if ((type & ~KO_PROPERTY_TYPE_LAZY) != KO_PROPERTY_TYPE_STRING) return text;
    MlString quoted;
    quoted.Format("\"%s\"", text.GetText());
    return quoted;
}

// --- Nodes -------------------------------------------------------------------

KoPropertyNode::~KoPropertyNode() {
    while (m_FirstChild) delete m_FirstChild;
    DeleteProperties();
    // Also moves the parent's m_FirstChild on to the next sibling. The loop in the parent's
    // destructor relies on this to reach its end.
    Unlink();
}

void KoPropertyNode::InitRoot() {
    m_Kind = kRoot;
    m_Value.SetString("ROOT");
}

// Inserts child in front of before, or at the end when before is null. The child must be unlinked,
// because its former neighbours are not corrected, and before must be a child of this node. With
// children A, B and before = B, the new node X gets A as previous, A points on to X, and B points
// back to X.
void KoPropertyNode::LinkChild(KoPropertyNode* child, KoPropertyNode* before) {
    child->m_Parent = this;
    child->m_Next = before;
    child->m_Previous = before ? before->m_Previous : m_LastChild;
    if (child->m_Previous) {
        child->m_Previous->m_Next = child;
    } else {
        m_FirstChild = child;
    }
    if (before) {
        before->m_Previous = child;
    } else {
        m_LastChild = child;
    }
}

// At either end of the list there is no neighbour to correct, so the parent's first or last
// pointer is moved instead. A node without parent and siblings passes through unchanged.
void KoPropertyNode::Unlink() {
    if (m_Previous) {
        m_Previous->m_Next = m_Next;
    } else if (m_Parent) {
        m_Parent->m_FirstChild = m_Next;
    }
    if (m_Next) {
        m_Next->m_Previous = m_Previous;
    } else if (m_Parent) {
        m_Parent->m_LastChild = m_Previous;
    }
    // Clearing the links makes a second Unlink harmless and leaves the node ready for LinkChild.
    m_Parent = nullptr;
    m_Previous = nullptr;
    m_Next = nullptr;
}

int32_t KoPropertyNode::GetChildCount() const {
    int32_t count = 0;
    for (KoPropertyNode* child = m_FirstChild; child; child = child->m_Next) ++count;
    return count;
}

// Returns null for a negative index and for one past the end. InsertChild relies on the second
// case to append.
KoPropertyNode* KoPropertyNode::GetChild(int32_t index) const {
    if (index < 0) return nullptr;
    KoPropertyNode* child = m_FirstChild;
    for (; child && index > 0; --index) child = child->m_Next;
    return child;
}

int32_t KoPropertyNode::CountChildren(const char* name) const {
    if (!name) return 0;
    int32_t count = 0;
    for (KoPropertyNode* child = m_FirstChild; child; child = child->m_Next) {
        // Names are compared through GetText, so value nodes take part too: a child set with
        // SetInt(5) matches the name "5".
        if (std::strcmp(child->GetText(), name) == 0) ++count;
    }
    return count;
}

KoPropertyNode* KoPropertyNode::FindChild(const char* name, int32_t n) const {
    if (!name || n < 0) return nullptr;
    for (KoPropertyNode* child = m_FirstChild; child; child = child->m_Next) {
        // n counts from 0 among the children of that name. It is decremented on a name match
        // alone, because && stops earlier otherwise: with children a, b, a and n = 1 the third
        // child is returned.
        if (std::strcmp(child->GetText(), name) == 0 && n-- == 0) return child;
    }
    return nullptr;
}

KoPropertyNode* KoPropertyNode::FindNext(const char* name) const {
    if (!name) return nullptr;
    for (KoPropertyNode* node = m_Next; node; node = node->m_Next) {
        if (std::strcmp(node->GetText(), name) == 0) return node;
    }
    return nullptr;
}

KoPropertyNode* KoPropertyNode::AddChild() {
    KoPropertyNode* child = new KoPropertyNode;
    child->m_Kind = kNew;
    LinkChild(child, nullptr);
    return child;
}

KoPropertyNode* KoPropertyNode::InsertChild(int32_t index) {
    KoPropertyNode* child = new KoPropertyNode;
    child->m_Kind = kNew;
    // An index past the end makes GetChild return null, which LinkChild takes as "append". With
    // three children, index 1 makes the new node the second one and index 7 makes it the last.
    LinkChild(child, index <= 0 ? m_FirstChild : GetChild(index));
    return child;
}

// A negative index means the first child here, whereas GetChild returns null for it. Past the end
// the delete gets a null pointer and does nothing; otherwise the destructor unlinks the child and
// frees its whole subtree.
void KoPropertyNode::DeleteChild(int32_t index) { delete GetChild(index < 0 ? 0 : index); }

void KoPropertyNode::DeleteChildNamed(const char* name, int32_t n) { delete FindChild(name, n); }

// Replaces kind, value and properties but keeps the children already here and puts the copies
// behind them: a node with child x that copies one with a and b ends with x, a, b. The place of
// this node in its own parent does not change.
void KoPropertyNode::CopyFrom(KoPropertyNode* source) {
    if (!source) return;
    // Copy the properties and children first: source may be this node or a
    // relative whose list changes below.
    KoProperty* properties = nullptr;
    // Points at the link that the next copy must fill, first the list head and then the next field
    // of the last copy. That keeps the order without a special case for an empty list.
    KoProperty** tail = &properties;
    for (KoProperty* p = source->m_FirstProperty; p; p = p->next) {
        KoProperty* copy = new KoProperty;
        copy->name = p->name;
        copy->value = p->value;
        copy->comment = p->comment;
        *tail = copy;
        tail = &copy->next;
    }
    // Collects the copied children apart from this node's own list. When source is this node,
    // linking them here directly would lengthen the very list the loop walks, and it would not
    // end.
    KoPropertyNode holder;
    for (KoPropertyNode* child = source->m_FirstChild; child; child = child->m_Next) {
        KoPropertyNode* copy = new KoPropertyNode;
        holder.LinkChild(copy, nullptr);
        copy->CopyFrom(child);
    }
    m_Kind = source->m_Kind;
    m_Value = source->m_Value;
    DeleteProperties();
    m_FirstProperty = properties;
    while (KoPropertyNode* copy = holder.m_FirstChild) {
        // Moves holder.m_FirstChild on, which ends the loop. The holder is empty afterwards, so
        // its destructor does not delete the copies.
        copy->Unlink();
        LinkChild(copy, nullptr);
    }
}

// Moves the node itself, without copying, under a new document that the caller receives. Deleting
// that document deletes this node too.
KoPropertyTree* KoPropertyNode::Detach() {
    Unlink();
    KoPropertyTree* document = new KoPropertyTree;
    document->LinkChild(this, nullptr);
    return document;
}

// Takes over all children of source in their order and then deletes source, so the caller's
// pointer to it is invalid afterwards.
void KoPropertyNode::MoveChildren(KoPropertyNode* source, int32_t position) {
    if (!source) return;
    // Gives up, leaving both nodes as they are, when source is this node or one of its ancestors:
    // deleting source at the end would destroy this node as well.
    for (KoPropertyNode* node = this; node; node = node->m_Parent) {
        if (node == source) return;
    }
    // Found once, before the list changes, so the children keep their order: moving a, b to
    // position 1 of x, y gives x, a, b, y. Position 0 or less puts them in front, one past the end
    // behind. If the node found is source itself, its children take its place when it is deleted.
    KoPropertyNode* before = position <= 0 ? m_FirstChild : GetChild(position);
    while (KoPropertyNode* child = source->m_FirstChild) {
        child->Unlink();
        LinkChild(child, before);
    }
    delete source;
}

// --- Properties --------------------------------------------------------------

KoProperty* KoPropertyNode::FindPropertyRecord(const char* name) const {
    if (!name) return nullptr;
    for (KoProperty* p = m_FirstProperty; p; p = p->next) {
        if (std::strcmp(p->name.GetText(), name) == 0) return p;
    }
    return nullptr;
}

KoProperty* KoPropertyNode::PropertyRecordAt(int32_t index) const {
    // A negative index is read as 0, so GetPropertyAt(-1) gives the first property. The functions
    // for comments by index reject negative values themselves before they come here.
    if (index < 0) index = 0;
    KoProperty* p = m_FirstProperty;
    for (; p && index > 0; --index) p = p->next;
    return p;
}

void KoPropertyNode::DeleteProperties() {
    while (KoProperty* p = m_FirstProperty) {
        m_FirstProperty = p->next;
        delete p;
    }
}

int32_t KoPropertyNode::GetPropertyCount() const {
    int32_t count = 0;
    for (KoProperty* p = m_FirstProperty; p; p = p->next) ++count;
    return count;
}

// A missing name yields the shared empty string value, so the result can be read without a null
// test. It must not be written through, since other lookups return the same object. To tell a
// missing property from an empty one, use HasProperty, or FindProperty with a null default.
KoPropertyValue* KoPropertyNode::GetProperty(const char* name) { return FindProperty(name, &g_EmptyValue); }

KoPropertyValue* KoPropertyNode::FindProperty(const char* name, KoPropertyValue* defaultValue) {
    KoProperty* p = FindPropertyRecord(name);
    return p ? &p->value : defaultValue;
}

KoPropertyValue* KoPropertyNode::GetPropertyAt(int32_t index) { return GetPropertyAt(index, &g_EmptyValue); }

KoPropertyValue* KoPropertyNode::GetPropertyAt(int32_t index, KoPropertyValue* defaultValue) {
    KoProperty* p = PropertyRecordAt(index);
    return p ? &p->value : defaultValue;
}

const char* KoPropertyNode::GetPropertyName(int32_t index) const {
    KoProperty* p = PropertyRecordAt(index);
    return p ? p->name.GetText() : nullptr;
}

// An existing property keeps its place in the list and its comment; its value alone is replaced. A
// new one goes to the end, so properties are written in the order in which they were first set.
void KoPropertyNode::SetProperty(const MlString& name, const KoPropertyValue& value) {
    KoProperty* p = FindPropertyRecord(name.GetText());
    if (!p) {
        p = new KoProperty;
        p->name = name;
        KoProperty** tail = &m_FirstProperty;
        while (*tail) tail = &(*tail)->next;
        *tail = p;
    }
    p->value = value;
}

void KoPropertyNode::SetProperty(const char* name, const KoPropertyValue& value) {
    if (!name) return;
    MlString renewed(name);
    SetProperty(renewed, value);
    // The call above has found or added the record, so this lookup cannot return null. An existing
    // record takes over the new name string as well, which compares equal to the old one.
    FindPropertyRecord(name)->name = renewed;
}

void KoPropertyNode::RemoveProperty(const char* name) {
    if (!name) return;
    // Walks the links instead of the records, so removing the first property changes
    // m_FirstProperty through the same assignment as any other. One record at most is removed, as
    // SetProperty does not add a name twice.
    for (KoProperty** link = &m_FirstProperty; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name.GetText(), name) == 0) {
            KoProperty* p = *link;
            *link = p->next;
            delete p;
            return;
        }
    }
}

int KoPropertyNode::HasProperty(const char* name) const { return FindPropertyRecord(name) ? 1 : 0; }

void KoPropertyNode::SetPropertyComment(const char* name, const char* comment) {
    SetPropertyComment(name, MlString(comment));
}

// Does not create the property: a comment for a name that is not set is dropped.
void KoPropertyNode::SetPropertyComment(const char* name, const MlString& comment) {
    if (KoProperty* p = FindPropertyRecord(name)) p->comment = comment;
}

void KoPropertyNode::SetPropertyCommentAt(int32_t index, const char* comment) {
    SetPropertyCommentAt(index, MlString(comment));
}

void KoPropertyNode::SetPropertyCommentAt(int32_t index, const MlString& comment) {
    // Without this test PropertyRecordAt would turn -1 into 0 and the comment would land on the
    // first property.
    if (index < 0) return;
    if (KoProperty* p = PropertyRecordAt(index)) p->comment = comment;
}

const char* KoPropertyNode::GetPropertyComment(const char* name) const {
    KoProperty* p = FindPropertyRecord(name);
    return p ? p->comment.GetText() : nullptr;
}

const char* KoPropertyNode::GetPropertyCommentAt(int32_t index) const {
    if (index < 0) return nullptr;
    KoProperty* p = PropertyRecordAt(index);
    return p ? p->comment.GetText() : nullptr;
}

void KoPropertyDeleteNode(KoPropertyNode* node) { delete node; }

// --- Parser ------------------------------------------------------------------

namespace {

// Messages, Shift-JIS.
// "(%d" line ")" -- prefix of every message.
const char kLinePrefix[] =
    "(%d\x8d"
    "s\x96\xda):%s\n";
// wrong data '%s' was used
const char kWrongData[] =
    "\x8c\xeb\x82\xc1\x82\xbd\x83"
    "f\x81[\x83^'%s'\x82\xaa\x8e"
    "g\x97p\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd";
// an invalid character '%s' is contained
const char kInvalidCharacter[] =
    "\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a'%s'\x82\xaa\x8a\xdc\x82\xdc\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81"
    "B";
// '}' is not closed
const char kUnclosedBlock[] = "'}'\x82\xaa\x8fI\x92[\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
// too many '}'
const char kTooManyBraces[] =
    "'}'\x82\xcc\x90\x94\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81"
    "B";
// invalid character '%s' while reading the tree
const char kTreeInvalid[] =
    "\x83"
    "c\x83\x8a\x81[\x82\xcc\x89\xf0\x8e\xdf\x92\x86\x82\xc9\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a'%s'\x82\xaa"
    "\x82\xa0\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81"
    "B";
// the tree's format is invalid
const char kTreeFormat[] =
    "\x83"
    "c\x83\x8a\x81[\x82\xcc\x8f\x91\x8e\xae\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7";
// the property list is defined twice
const char kPropertyListTwice[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B\x83\x8a\x83X\x83g\x82\xaa\x91\xbd\x8f"
    "d\x92\xe8\x8b`\x82\xb3\x82\xea\x82\xc4"
    "\x82\xa2\x82\xdc\x82\xb7\x81"
    "B";
// invalid character '%s' while reading a symbol
const char kSymbolInvalid[] =
    "\x83V\x83\x93\x83{\x83\x8b\x82\xcc\x89\xf0\x8e\xdf\x92\x86\x82\xc9\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a'%s'"
    "\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81"
    "B";
// the symbol's format is invalid
const char kSymbolFormat[] =
    "\x83V\x83\x93\x83{\x83\x8b\x82\xcc\x8f\x91\x8e\xae\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7\x81"
    "B";
// property '%s' is not joined with '='
const char kPropertyNotJoined[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B'%s'\x82\xaa'='\x82\xc5\x8c\x8b\x82\xce\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9"
    "\x82\xf1\x81"
    "B";
// property '%s' has invalid data
const char kPropertyData[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B'%s'\x82\xcc\x83"
    "f\x81[\x83^\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7\x81"
    "B";
// invalid character '%s' while reading properties
const char kPropertyInvalid[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B\x82\xcc\x89\xf0\x8e\xdf\x92\x86\x82\xc9\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a"
    "'%s'\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81"
    "B";
// the property format is invalid
const char kPropertyFormat[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B\x82\xcc\x8f\x91\x8e\xae\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7\x81"
    "B";
// the tree is nested too deeply
const char kTooDeep[] =
    "\x83"
    "c\x83\x8a\x81[\x82\xcc\x8a"
    "K\x91w\x82\xaa\x90[\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81"
    "B";

constexpr int kTokenEnd = 0;
// Names and values have codes above 255, so they cannot collide with punctuation, whose code is
// the character itself.
constexpr int kTokenName = 1001;
// The three value codes must stay consecutive and in the order of the value types: the parser
// subtracts kTokenInt to get the type, so kTokenString gives 2.
constexpr int kTokenInt = 2000;
constexpr int kTokenReal = 2001;
constexpr int kTokenString = 2002;
constexpr int kTokenError = -1;

// A new token is an error token without text, so Lex can return it untouched after reporting a
// mistake.
struct Token {
    int code = kTokenError;
    MlString text;
    bool hasText = false;  // every token but an error carries its text
};

bool IsValueToken(int code) { return code == kTokenInt || code == kTokenReal || code == kTokenString; }

}  // namespace

// One parse: the cursor and the line counter.
class KoPropertyParser {
public:
    // With error, the message of a syntax error is kept there (without its
    // line feed) instead of being printed.
    KoPropertyParser(const char* text, MlString* error) : m_Cursor(text), m_Error(error) {}

    bool Tree(KoPropertyNode* node, int depth);

private:
    // kClosedBlock says that the symbol has read the '}' belonging to the block around it, which
    // its caller must then treat as its own.
    enum class SymbolEnd { kError, kDone, kClosedBlock };

    SymbolEnd Symbol(KoPropertyNode* node, int depth);
    bool Properties(KoPropertyNode* node);
    void SkipSpace();
    Token Lex();
    // The message carries text of the file: it is formatted once and printed
    // as a plain string, never used as a format.
    void Error(const char* message, ...) __attribute__((format(printf, 2, 3)));

    // Points into the caller's text, which has to stay valid and end in a zero byte for the whole
    // parse.
    const char* m_Cursor;
    MlString* m_Error;
    // Counted in SkipSpace alone. That is enough, because no token can contain a line feed: in a
    // quoted string it is an error.
    int32_t m_Line = 1;
};

void KoPropertyParser::Error(const char* message, ...) {
    MlString body;
    va_list args;
    va_start(args, message);
    body.FormatV(message, args);
    va_end(args);
    MlString line;
    line.Format(kLinePrefix, m_Line, body.GetText());
    if (!m_Error) {
        KoPrintWarning("%s", line.GetText());
        return;
    }
    // A lexer error is followed by its caller's: the first says what is wrong.
    if (m_Error->GetLength() != 0) return;
    const int32_t length = line.GetLength();
    const bool lineFeed = length > 0 && line.GetText()[length - 1] == '\n';
    *m_Error = MlString::Create(line.GetText(), lineFeed ? length - 1 : length, 0);
}

void KoPropertyParser::SkipSpace() {
    for (;;) {
        char c = *m_Cursor;
        if (ClassOf(c) & KO_PROPERTY_CLASS_SPACE) {
            if (c == '\n') ++m_Line;
            ++m_Cursor;
        } else if (c == '/' && m_Cursor[1] == '/') {
            // The loop below stops in front of the line feed, so that the next round counts it as
            // white space.
            m_Cursor += 2;
            while (*m_Cursor && *m_Cursor != '\n') ++m_Cursor;
        } else if (c == '/' && m_Cursor[1] == '*') {
            m_Cursor += 2;
            while (*m_Cursor && !(m_Cursor[0] == '*' && m_Cursor[1] == '/')) {
                if (*m_Cursor == '\n') ++m_Line;
                ++m_Cursor;
            }
            // At the terminator there is nothing to step over, and moving on would leave the text.
            if (*m_Cursor) m_Cursor += 2;
        } else {
            return;
        }
    }
}

Token KoPropertyParser::Lex() {
    SkipSpace();
    Token token;
    const char* start = m_Cursor;
    uint8_t cls = ClassOf(*m_Cursor);
    if (cls & KO_PROPERTY_CLASS_NAME) {
        while (ClassOf(*m_Cursor) & (KO_PROPERTY_CLASS_NAME | KO_PROPERTY_CLASS_DIGIT)) ++m_Cursor;
        token.code = kTokenName;
    } else if (cls & (KO_PROPERTY_CLASS_DIGIT | KO_PROPERTY_CLASS_NUMBER_SIGN)) {
        bool real = false;
        // Letters and signs are taken along with the digits, so "12abc" is a single token. The '.'
        // alone makes it a real: "-3" is an integer, "1.5" a real. No conversion happens here; the
        // token's text goes into a lazy value.
        while (ClassOf(*m_Cursor) &
               (KO_PROPERTY_CLASS_NAME | KO_PROPERTY_CLASS_DIGIT | KO_PROPERTY_CLASS_NUMBER_SIGN)) {
            if (*m_Cursor == '.') real = true;
            ++m_Cursor;
        }
        token.code = real ? kTokenReal : kTokenInt;
    } else if (cls & KO_PROPERTY_CLASS_QUOTE) {
        start = ++m_Cursor;
        while (*m_Cursor != '"') {
            // The terminator is a control character too, so a string without closing quote ends
            // here instead of running past the text. There are no escape sequences: the next '"'
            // closes the string.
            if (ClassOf(*m_Cursor) & KO_PROPERTY_CLASS_CONTROL) {
                MlString partial = MlString::Create(start, static_cast<int32_t>(m_Cursor - start), 0);
                Error(kWrongData, partial.GetText());
                return token;
            }
            ++m_Cursor;
        }
        token.code = kTokenString;
        token.text = MlString::Create(start, static_cast<int32_t>(m_Cursor - start), 0);
        token.hasText = true;
        ++m_Cursor;
    } else if (cls & KO_PROPERTY_CLASS_PUNCTUATION) {
        token.code = static_cast<unsigned char>(*m_Cursor);
        token.hasText = true;
        // The terminator is returned but never stepped over.
        if (token.code != kTokenEnd) token.text = MlString::Create(m_Cursor++, 1, 0);
        return token;
    } else {
        // Reached by characters such as '*' or a lone '/', and by bytes from 0x80 up outside
        // quotes. The cursor stays put, which cannot loop because the callers end the parse on an
        // error token.
        char character[2] = {*m_Cursor, 0};
        Error(kInvalidCharacter, character);
        return token;
    }
    if (token.code != kTokenString) {
        token.text = MlString::Create(start, static_cast<int32_t>(m_Cursor - start), 0);
        token.hasText = true;
    }
    // Because the comma goes with its value, a comma that reaches Tree has no value in front of
    // it: "1, 2" gives two values, while "1,,2" gives 1, an empty value and 2. A name keeps its
    // comma, which Symbol needs as its end mark.
    if (token.code != kTokenName) {
        // A value eats the white space and one comma after it.
        SkipSpace();
        if (*m_Cursor == ',') ++m_Cursor;
    }
    return token;
}

// Reads the entries of one block into node. The outermost call, at depth 0, ends at the
// terminator, and a nested one ends at its '}'. For "a { 1, 2 }" the name a becomes a child,
// Symbol meets '{' and calls Tree for that child at depth 1, which links 1 and 2 and returns at
// '}'.
bool KoPropertyParser::Tree(KoPropertyNode* node, int depth) {
    for (;;) {
        Token token = Lex();
        switch (token.code) {
            case kTokenEnd:
                if (depth > 0) {
                    Error("%s", kUnclosedBlock);
                    return false;
                }
                return true;
            case '}':
                if (depth == 0) {
                    Error("%s", kTooManyBraces);
                    return false;
                }
                return true;
            case kTokenName: {
                KoPropertyNode* child = new KoPropertyNode;
                child->m_Kind = KoPropertyNode::kSymbol;
                child->m_Value.SetString(token.text);
                // Linked before its contents are read: if Symbol fails, the half-built child
                // already belongs to the tree and is freed with it.
                node->LinkChild(child, nullptr);
                SymbolEnd end = Symbol(child, depth);
                if (end == SymbolEnd::kError) return false;
                // In "a { b }" the '}' is read while b is being parsed, so the block of a ends
                // here without seeing that token itself.
                if (end == SymbolEnd::kClosedBlock) return true;
                break;
            }
            case kTokenInt:
            case kTokenReal:
            case kTokenString: {
                KoPropertyNode* child = new KoPropertyNode;
                child->m_Kind = KoPropertyNode::kValue;
                child->m_Value.text = token.text;
                // The type comes from the token code, and the lazy flag leaves the conversion to
                // the first numeric read, so numbers that nobody reads cost nothing.
                child->m_Value.type = static_cast<uint32_t>(token.code - kTokenInt) | KO_PROPERTY_TYPE_LAZY;
                node->LinkChild(child, nullptr);
                break;
            }
            // A comma with no value in front stands for an empty entry. It gets a node of its own,
            // so the entries after it keep their index.
            case ',': {
                KoPropertyNode* child = new KoPropertyNode;
                child->m_Kind = KoPropertyNode::kValue;
                child->m_Value.type = KO_PROPERTY_TYPE_INT | KO_PROPERTY_TYPE_LAZY;
                node->LinkChild(child, nullptr);
                break;
            }
            default:
                if (token.hasText) {
                    Error(kTreeInvalid, token.text.GetText());
                } else {
                    Error("%s", kTreeFormat);
                }
                return false;
        }
    }
}

// Reads what follows a name: at most one property list, then a block, a comma or the '}' of the
// surrounding block. One of these last three must come, so text that ends right after a name is an
// error.
KoPropertyParser::SymbolEnd KoPropertyParser::Symbol(KoPropertyNode* node, int depth) {
    bool hadProperties = false;
    for (;;) {
        Token token = Lex();
        switch (token.code) {
            case '(':
                if (hadProperties) {
                    Error("%s", kPropertyListTwice);
                    return SymbolEnd::kError;
                }
                if (!Properties(node)) return SymbolEnd::kError;
                hadProperties = true;
                break;
            case '{':
                // Tree and Symbol call each other for each level, so this limit bounds the stack
                // use. The top level has depth 0, which makes KO_PROPERTY_MAX_DEPTH - 1 the
                // deepest level accepted.
                if (depth + 1 >= KO_PROPERTY_MAX_DEPTH) {
                    Error("%s", kTooDeep);
                    return SymbolEnd::kError;
                }
                if (!Tree(node, depth + 1)) return SymbolEnd::kError;
                // Takes an optional comma after the block, as Lex does after a value. Left in
                // place, the comma in "a { 1 }, b," would reach Tree and add an empty value
                // between a and b.
                SkipSpace();
                if (*m_Cursor == ',') ++m_Cursor;
                return SymbolEnd::kDone;
            case ',':
                return SymbolEnd::kDone;
            case '}':
                return SymbolEnd::kClosedBlock;
            default:
                if (token.hasText) {
                    Error(kSymbolInvalid, token.text.GetText());
                } else {
                    Error("%s", kSymbolFormat);
                }
                return SymbolEnd::kError;
        }
    }
}

// Reads entries of the form name = value up to ')'. Lex takes the comma after each value, so the
// loop does not meet the separators, and one after the last entry is allowed.
bool KoPropertyParser::Properties(KoPropertyNode* node) {
    for (;;) {
        Token token = Lex();
        if (token.code == ')') return true;
        if (token.code == kTokenName) {
            Token equals = Lex();
            if (equals.code != '=') {
                Error(kPropertyNotJoined, token.text.GetText());
                return false;
            }
            Token data = Lex();
            if (!IsValueToken(data.code)) {
                Error(kPropertyData, token.text.GetText());
                return false;
            }
            KoPropertyValue value;
            value.text = data.text;
            value.type = static_cast<uint32_t>(data.code - kTokenInt) | KO_PROPERTY_TYPE_LAZY;
            // A name given twice in the list keeps its first place and takes the later value.
            node->SetProperty(token.text, value);
            continue;
        }
        if (token.hasText) {
            Error(kPropertyInvalid, token.text.GetText());
        } else {
            Error("%s", kPropertyFormat);
        }
        return false;
    }
}

KoPropertyTree* KoPropertyTree::Parse(const char* text) { return Parse(text, nullptr); }

// Returns a document that the caller must delete, or null for null text or a syntax error. Text
// with nothing but white space and comments gives a document without children, not null.
KoPropertyTree* KoPropertyTree::Parse(const char* text, MlString* error) {
    if (!text) return nullptr;
    KoPropertyTree* document = new KoPropertyTree;
    // Error keeps the first message of a parse and drops later ones, so text left from an earlier
    // call would block the new message.
    if (error) *error = MlString();
    KoPropertyParser parser(text, error);
    if (!parser.Tree(document, 0)) {
        delete document;
        return nullptr;
    }
    return document;
}

// --- Writer ------------------------------------------------------------------

MlString KoPropertyMakeComment(const MlString& comment, const MlString& indentation) {
    // Each line of the comment gets its own "// ", and every line after the first is preceded by
    // the indentation. With a tab as indentation, "x" and "y" on two lines become "// x", line
    // feed, tab, "// y". The caller has to indent the first line and end the last one.
    MlString lines;
    const char* piece = comment.GetText();
    for (;;) {
        const char* end = std::strchr(piece, '\n');
        int32_t length = end ? static_cast<int32_t>(end - piece) : static_cast<int32_t>(std::strlen(piece));
        lines.Append("// ", 3);
        lines.Append(piece, length);
        if (!end) break;
        lines.Append("\n", 1);
        lines.Append(indentation.GetText(), indentation.GetLength());
        piece = end + 1;
    }
    return lines;
}

void KoPropertyWriteNode(MlString* out, KoPropertyNode* node, int32_t depth, bool oneLineComments) {
    MlString indentation;
    indentation.Fill(depth, '\t');
    if (!node->GetComment().IsEmpty()) {
        MlString lines = KoPropertyMakeComment(node->GetComment(), indentation);
        out->AppendFormat("%s%s\n", indentation.GetText(), lines.GetText());
    }
    // Strings that are values need their quotes, or the parser would read them back as symbols.
    // Symbol names are written bare for the same reason.
    MlString name =
        node->GetKind() == KoPropertyNode::kValue ? node->GetValue()->GetQuotedText() : MlString(node->GetText());
    out->AppendFormat("%s%s", indentation.GetText(), name.GetText());
    // The indentation plus one space for each byte of the name, so the property lines and the
    // closing parenthesis stand to the right of it. For "pos" that is three spaces.
    MlString continuation = indentation;
    continuation.AppendFill(name.GetLength(), ' ');

    if (node->GetFirstProperty()) {
        out->Append("(\n", 2);
        for (KoProperty* p = node->GetFirstProperty(); p; p = p->next) {
            MlString value = p->value.GetQuotedText();
            if (p->comment.IsEmpty()) {
                out->AppendFormat("%s  %s = %s,\n", continuation.GetText(), p->name.GetText(), value.GetText());
            } else if (oneLineComments) {
                MlString part;
                // Built separately because its length sets the column for further comment lines: "
                // a = 1, " has nine characters, so they start nine spaces after the continuation.
                // The comma must come before the comment, as "//" hides the rest of the line from
                // the parser.
                part.Format("  %s = %s, ", p->name.GetText(), value.GetText());
                MlString commentIndentation = continuation;
                commentIndentation.AppendFill(part.GetLength(), ' ');
                MlString lines = KoPropertyMakeComment(p->comment, commentIndentation);
                out->AppendFormat("%s%s%s\n", continuation.GetText(), part.GetText(), lines.GetText());
            } else {
                // Here the comment stands on its own lines above the property, and both start two
                // spaces after the continuation.
                MlString prefix = continuation;
                prefix.AppendFill(2, ' ');
                MlString lines = KoPropertyMakeComment(p->comment, prefix);
                out->AppendFormat("%s%s\n%s%s = %s,\n", prefix.GetText(), lines.GetText(), prefix.GetText(),
                                  p->name.GetText(), value.GetText());
            }
        }
        out->AppendFormat("%s)", continuation.GetText());
    }
    // Both endings include a comma. After a symbol without a block it is the end mark that Symbol
    // requires; after a value or a '}' the parser takes it along, so it does not become an empty
    // entry.
    if (node->GetFirstChild()) {
        out->Append(" {\n", 3);
        for (KoPropertyNode* child = node->GetFirstChild(); child; child = child->GetNext()) {
            KoPropertyWriteNode(out, child, depth + 1, oneLineComments);
        }
        out->AppendFormat("%s},\n", indentation.GetText());
    } else {
        out->Append(",\n", 2);
    }
}

// Writes the children of node but not node itself, starting without indentation. For a parsed
// document this matches the level at which Parse reads. A null node gives an empty result.
MlString KoPropertyTree::Write(KoPropertyNode* node, bool oneLineComments) {
    MlString out;
    if (!node) return out;
    for (KoPropertyNode* child = node->GetFirstChild(); child; child = child->GetNext()) {
        KoPropertyWriteNode(&out, child, 0, oneLineComments);
    }
    return out;
}

KoPropertyTree* KoPropertyTree::CreateWithCopy(KoPropertyNode* node) {
    if (!node) return nullptr;
    KoPropertyTree* document = new KoPropertyTree;
    // The copy becomes a child of the new root, so Write on this document prints the node itself
    // along with its contents.
    document->AddChild()->CopyFrom(node);
    return document;
}

KoPropertyTree* KoPropertyTree::CreateCopy(KoPropertyNode* node) {
    if (!node) return nullptr;
    KoPropertyTree* document = new KoPropertyTree;
    // Here the root itself takes on the kind, value, properties and children of node, so Write
    // prints the copied children but not the node's own name or properties.
    document->CopyFrom(node);
    return document;
}
