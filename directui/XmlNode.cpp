/*
 * Turns UTF-16 markup text into a tree of reference-counted node records and hands it out through
 * CXmlNode handles. XmlParser reads tokens with Next and Plain, and ParseElement runs a small
 * state machine per element, recursing for each child element. While it runs it records texts,
 * clear items (CDATA, DOCTYPE, comments, PRE blocks) and attributes, plus an order list that
 * interleaves texts, clears and children as they appeared. Limits on item length, total items and
 * units, element count and depth are checked as each item is kept. Handles share XmlNodeData
 * through AddRef and Release, and ParseString returns the lone top element directly when the
 * document holds nothing else.
 */
#include "directui/XmlNode.h"

#include <cstring>
#include <utility>

#include "platform/Text.h"

// Sections: node data and handles; text decoding and entities; the tokenizer; the element parser;
// ParseString and lookups.

struct XmlNodeData {
    // A node without a name is the document; ParseElement starts it in content state instead of
    // reading a start tag.
    std::optional<std::u16string> name;  // none for the document
    bool isDeclaration = false;
    // Cleared by Release when the parent is freed, so a child kept alive by a handle then reports
    // no parent.
    XmlNodeData* parent = nullptr;       // not owned
    std::vector<XmlNodeData*> children;  // each holds one reference
    std::vector<std::u16string> texts;
    std::vector<XmlClear> clears;
    std::vector<XmlAttribute> attributes;
    // Each entry is index * 4 plus a kind tag (kOrderChild, kOrderText or kOrderClear), so the low
    // two bits give the kind and the rest index into that kind's vector; for example, the third
    // text is stored as 2 * 4 + kOrderText.
    std::vector<int32_t> order;
    // Starts at 1 for the creator, which is the parent's children entry or the handle in
    // ParseString; handles built from a raw pointer adopt a reference taken before the call.
    int references = 1;
};

namespace {

struct ClearTagText {
    std::u16string_view opening;
    std::u16string_view closing;
};

// Indexed by the clear tag value, so the order must match XmlClearTag (kClearDocType,
// kClearComment); Next also tries the openings in this order.
constexpr ClearTagText kClearTags[] = {
    {u"<![CDATA[", u"]]>"},
    {u"<!DOCTYPE", u">"},
    {u"<!--", u"-->"},
    {u"<PRE>", u"</PRE>"},
};

void AddRef(XmlNodeData* d) {
    if (d) ++d->references;
}

// Releasing a node releases its children; a child another handle still holds is detached first,
// so it never points at a freed parent. Deep trees are refused by the parser, so the recursion
// stays within kXmlMaxDepth.
void Release(XmlNodeData* d) {
    // Frees the node only when the last reference goes; otherwise only the count drops.
    if (!d || --d->references > 0) return;
    for (XmlNodeData* child : d->children) {
        child->parent = nullptr;
        Release(child);
    }
    delete d;
}

// Empty vectors returned by the accessors of a null handle, so callers always get a valid
// reference.
const std::vector<std::u16string> kNoTexts;
const std::vector<XmlClear> kNoClears;
const std::vector<XmlAttribute> kNoAttributes;
const std::vector<int32_t> kNoOrder;

bool IsBlank(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// Folds ASCII letters only; other characters compare exactly.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Returns -1 for a non-hex character, which XmlDecodeEntities treats as a bad entity.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

std::u16string_view XmlClear::Opening() const {
    return kClearTags[tag].opening;
}
std::u16string_view XmlClear::Closing() const {
    return kClearTags[tag].closing;
}

// ---- Node handles ----

CXmlNode::CXmlNode(const CXmlNode& other) : data_(other.data_) {
    // A copy shares the node and adds one reference.
    AddRef(data_);
}
// The moved-from handle becomes null, so its destructor releases nothing.
CXmlNode::CXmlNode(CXmlNode&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
// Takes its argument by value, so the swap leaves the old node in `other`, which releases it on
// return; this also makes self-assignment harmless.
CXmlNode& CXmlNode::operator=(CXmlNode other) noexcept {
    std::swap(data_, other.data_);
    return *this;
}
CXmlNode::~CXmlNode() {
    Release(data_);
}

// ---- Text decoding and entities ----

std::u16string CXmlNode::DecodeText(const void* bytes, size_t length) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    if (!b) return {};
    // A byte order mark is only recognised when there are at least 4 bytes; shorter input falls
    // through to the ANSI conversion.
    if (length >= 4 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool little = b[0] == 0xFF;
        std::u16string out;
        out.reserve((length - 2) / 2);
        // Reads 2-byte units after the mark and drops a trailing odd byte; for example, FF FE 41
        // 00 gives u"A".
        for (size_t i = 2; i + 1 < length; i += 2) {
            out.push_back(little ? static_cast<char16_t>(b[i] | (b[i + 1] << 8))
                                 : static_cast<char16_t>((b[i] << 8) | b[i + 1]));
        }
        return out;
    }
    if (length >= 4 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        // Skips the 3-byte UTF-8 mark before converting.
        return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(b) + 3, length - 3));
    }
    return AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(b), length));
}

// Replaces numeric references and the five named entities. It returns false on any '&' that starts
// neither, in which case `out` holds only the text decoded up to that point.
bool XmlDecodeEntities(std::u16string_view in, std::u16string& out) {
    static constexpr struct {
        std::u16string_view name;
        char16_t ch;
    } kNamed[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    out.clear();
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const size_t amp = in.find(u'&', i);
        if (amp == std::u16string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, amp - i));
        i = amp;
        if (i + 1 < in.size() && in[i + 1] == u'#') {
            size_t j = i + 2;
            const bool hex = j < in.size() && (in[j] == u'x' || in[j] == u'X');
            if (hex) ++j;
            const size_t first = j;
            uint32_t code = 0;
            for (; j < in.size() && in[j] != u';'; ++j) {
                const int d = hex ? HexDigit(in[j]) : (in[j] >= u'0' && in[j] <= u'9' ? in[j] - u'0' : -1);
                if (d < 0) return false;
                // Keeps only the low 16 bits at each step, so &#65601; becomes 65601 - 65536 = 65,
                // the character 'A'.
                code = (code * (hex ? 16 : 10) + static_cast<uint32_t>(d)) & 0xFFFF;
            }
            // Needs at least one digit and a closing ';', so "&#;" and a trailing "&#12" both
            // fail.
            if (j >= in.size() || j == first) return false;
            out.push_back(static_cast<char16_t>(code));
            i = j + 1;
            continue;
        }
        bool matched = false;
        for (const auto& e : kNamed) {
            if (in.size() - i >= e.name.size() && EqualsNoCase(in.substr(i, e.name.size()), e.name)) {
                out.push_back(e.ch);
                i += e.name.size();
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

// ---- Tokenizer and element parser ----

namespace {

enum class Tok {
    End,
    Clear,
    Quoted,
    Plain,
    ShortClose,   // "/>"
    EndTagStart,  // "</"
    DeclStart,    // "<?"
    StartTag,     // "<"
    Equals,
    Close,  // ">"
};

// The start and end offsets index into the parser's text; clearTag is meaningful only for
// Tok::Clear.
struct Token {
    Tok kind = Tok::End;
    size_t start = 0;  // position of the token's first character (after blanks)
    size_t end = 0;    // position after the token
    int clearTag = 0;
};

// StartTag reads after the element name, AttrName holds a name waiting to see whether '=' follows,
// Value expects the value, and Content reads what lies between tags.
enum class State { StartTag, AttrName, Value, Content };

// How an element's parse ended.
enum class Outcome { Complete, Abort };

class XmlParser {
public:
    // The text must be NUL-terminated; the length comes from the terminator, and NamesMatch relies
    // on reading that NUL.
    explicit XmlParser(const char16_t* text)
        : text_(text), length_(std::char_traits<char16_t>::length(text)) {}

    int error() const { return error_; }

    // Parses `el` (the document starts in content state) until it is complete.
    Outcome ParseElement(XmlNodeData* el, int depth) {
        State state = el->name ? State::StartTag : State::Content;
        std::u16string attrName;
        // Character data of the element is taken from textStart up to the next markup token, so
        // other tokens read in content are simply skipped over.
        size_t textStart = pos_;
        for (;;) {
            if (state != State::Content) {
                const Token t = Next();
                switch (state) {
                    case State::StartTag:
                        if (t.kind == Tok::Plain) {
                            // The first name is only held in attrName, because the next token
                            // decides whether it takes a value.
                            if (!Take(t, attrName)) return Abort(kXmlTooLarge);
                            state = State::AttrName;
                        } else if (t.kind == Tok::Close) {
                            state = State::Content;
                            textStart = pos_;
                        } else if (t.kind == Tok::ShortClose) {
                            return Finish(el);
                        } else {
                            return Abort(kXmlUnexpectedToken);
                        }
                        break;
                    case State::AttrName:
                        if (t.kind == Tok::Plain) {
                            // A second name with no '=' between makes the held one a value-less
                            // attribute; for example, `<a b c=1>` gives b with no value and c =
                            // "1".
                            if (!Spend(attrName.size())) return Abort(kXmlTooLarge);
                            el->attributes.push_back({std::move(attrName), std::nullopt});
                            if (!Take(t, attrName)) return Abort(kXmlTooLarge);
                        } else if (t.kind == Tok::Close || t.kind == Tok::ShortClose) {
                            bool shortClose = t.kind == Tok::ShortClose;
                            // In a declaration the "?" of "?>" arrives as a plain token; with
                            // `<?xml version="1.0"?>` it becomes attrName "?", and popping it
                            // leaves nothing to add.
                            if (el->isDeclaration) {
                                if (!attrName.empty() && attrName.back() == u'?') attrName.pop_back();
                                // A declaration nested inside an element closes at '>'. A
                                // top-level one goes on to content state, so the elements that
                                // follow become its children until the input ends, with no
                                // missing-end-tag error.
                                if (!IsTopLevel(el)) shortClose = true;
                            }
                            if (!attrName.empty()) {
                                if (!Spend(attrName.size())) return Abort(kXmlTooLarge);
                                el->attributes.push_back({std::move(attrName), std::nullopt});
                            }
                            attrName.clear();
                            if (shortClose) return Finish(el);
                            state = State::Content;
                            textStart = pos_;
                        } else if (t.kind == Tok::Equals) {
                            state = State::Value;
                        } else {
                            return Abort(kXmlUnexpectedToken);
                        }
                        break;
                    case State::Value:
                        if (t.kind == Tok::Plain || t.kind == Tok::Quoted) {
                            std::u16string_view raw(text_ + t.start, t.end - t.start);
                            // An unquoted declaration value written directly before "?>", as in
                            // `v=1.0?>`, arrives as "1.0?" and is trimmed to "1.0".
                            if (el->isDeclaration && !raw.empty() && raw.back() == u'?') raw.remove_suffix(1);
                            // A quoted token always includes both quotes, so it has at least two
                            // characters.
                            if (t.kind == Tok::Quoted) raw = raw.substr(1, raw.size() - 2);
                            // The length limit applies to the raw value before entities are
                            // decoded.
                            if (raw.size() > kXmlMaxItemLength) return Abort(kXmlTooLarge);
                            std::u16string value;
                            if (!XmlDecodeEntities(raw, value)) return Abort(kXmlBadEntity);
                            if (!Spend(attrName.size() + value.size())) return Abort(kXmlTooLarge);
                            el->attributes.push_back({std::move(attrName), std::move(value)});
                            attrName.clear();
                            state = State::StartTag;
                        } else {
                            return Abort(kXmlUnexpectedToken);
                        }
                        break;
                    case State::Content:
                        break;
                }
                continue;
            }

            // Content: character data runs up to the next markup; other tokens belong to it.
            const Token t = Next();
            switch (t.kind) {
                case Tok::StartTag:
                case Tok::DeclStart: {
                    // Text before the tag is stored first, so the order list keeps it ahead of the
                    // child.
                    if (!Flush(el, textStart, t.start)) return Outcome::Abort;
                    const Token nameTok = Next();
                    if (nameTok.kind != Tok::Plain) return Abort(kXmlMissingTagName);
                    // Depth is checked before the node is created, which also bounds the recursion
                    // of ParseElement and Release.
                    if (depth + 1 > kXmlMaxDepth) return Abort(kXmlTooDeep);
                    if (++elements_ > kXmlMaxElements || !Spend(nameTok.end - nameTok.start)) return Abort(kXmlTooLarge);
                    auto* child = new XmlNodeData;
                    child->parent = el;
                    child->isDeclaration = t.kind == Tok::DeclStart;
                    // The child's order entry is written before it is parsed; on abort, the part
                    // built so far stays attached and is freed with the document.
                    el->order.push_back(static_cast<int32_t>(el->children.size() * 4 + kOrderChild));
                    el->children.push_back(child);
                    child->name.emplace();
                    if (!Take(nameTok, *child->name)) return Abort(kXmlTooLarge);
                    if (ParseElement(child, depth + 1) == Outcome::Abort) return Outcome::Abort;
                    // The child ended at an end tag that did not name it. An ancestor whose name
                    // matches clears the pending tag and closes too: with `<a><b></a>`, b closes
                    // at `</a>`, then a matches and closes. Unmatched tags keep closing elements
                    // up to the document, where they abort.
                    if (pendingEnd_) {
                        if (!el->name) return Abort(kXmlUnmatchedEndTag);
                        if (NamesMatch(*el->name, *pendingEnd_)) pendingEnd_.reset();
                        return Finish(el);
                    }
                    textStart = pos_;
                    break;
                }
                case Tok::EndTagStart: {
                    if (!Flush(el, textStart, t.start)) return Outcome::Abort;
                    const Token nameTok = Next();
                    if (nameTok.kind != Tok::Plain) return Abort(kXmlMissingEndTagName);
                    // An end tag must hold only its name and '>', although blanks are skipped
                    // between them.
                    if (Next().kind != Tok::Close) return Abort(kXmlMissingEndTagName);
                    // Any end tag closes the current element; a mismatch only records
                    // kXmlMissingEndTag and passes the name upward.
                    if (!el->name || !NamesMatch(*el->name, nameTok.start)) {
                        error_ = kXmlMissingEndTag;
                        pendingEnd_ = nameTok.start;
                    }
                    return Finish(el);
                }
                case Tok::Clear: {
                    if (!Flush(el, textStart, t.start)) return Outcome::Abort;
                    if (!ReadClear(el, t)) return Outcome::Abort;
                    textStart = pos_;
                    break;
                }
                case Tok::End:
                    if (!Flush(el, textStart, t.start)) return Outcome::Abort;
                    // An element still open at the end of input is kept but flagged; the document
                    // and declarations need no end tag.
                    if (el->name && !el->isDeclaration) error_ = kXmlMissingEndTag;
                    return Finish(el);
                default:
                    break;
            }
        }
    }

private:
    // True when the parent is the nameless document node.
    static bool IsTopLevel(const XmlNodeData* el) { return el->parent && !el->parent->name; }

    Outcome Abort(int code) {
        error_ = code;
        return Outcome::Abort;
    }

    // Trims spare capacity once an element's vectors stop growing.
    static Outcome Finish(XmlNodeData* el) {
        el->children.shrink_to_fit();
        el->texts.shrink_to_fit();
        el->clears.shrink_to_fit();
        el->attributes.shrink_to_fit();
        el->order.shrink_to_fit();
        return Outcome::Complete;
    }

    // Counts one kept item of `units` UTF-16 units against the document's limits.
    bool Spend(size_t units) {
        // The counters only grow, so once either limit is passed, every later Spend fails too.
        ++items_;
        units_ += units;
        return items_ <= kXmlMaxItems && units_ <= kXmlMaxTotalUnits;
    }

    // Refuses tokens longer than kXmlMaxItemLength before copying them.
    bool Take(const Token& t, std::u16string& out) const {
        if (t.end - t.start > kXmlMaxItemLength) return false;
        out.assign(text_ + t.start, t.end - t.start);
        return true;
    }

    // An element name matches an end tag when it equals the start of the end tag's text (any case)
    // and the character after that is a blank, "/", "<", "=", ">" or the end.
    bool NamesMatch(const std::u16string& name, size_t at) const {
        // For example, name "ab" matches "</AB>" and "</ab >" but not "</abc>"; at the end of the
        // text the character read is the terminating NUL.
        if (length_ - at < name.size()) return false;
        for (size_t i = 0; i < name.size(); ++i) {
            if (Lower(name[i]) != Lower(text_[at + i])) return false;
        }
        const char16_t after = text_[at + name.size()];
        return after == 0 || IsBlank(after) || after == u'/' || after == u'<' || after == u'=' ||
               after == u'>';
    }

    Token Next() {
        while (pos_ < length_ && IsBlank(text_[pos_])) ++pos_;
        Token t;
        t.start = pos_;
        if (pos_ >= length_) {
            t.kind = Tok::End;
            t.end = pos_;
            return t;
        }
        const std::u16string_view rest(text_ + pos_, length_ - pos_);
        // Clear openings are tried before '<', so "<!--" never becomes a start tag.
        for (int i = 0; i < 4; ++i) {
            if (rest.substr(0, kClearTags[i].opening.size()) == kClearTags[i].opening) {
                t.kind = Tok::Clear;
                t.clearTag = i;
                pos_ += kClearTags[i].opening.size();
                t.end = pos_;
                return t;
            }
        }
        const char16_t c = rest[0];
        const char16_t c1 = rest.size() > 1 ? rest[1] : 0;
        if (c == u'"' || c == u'\'') {
            size_t j = pos_ + 1;
            while (j < length_ && text_[j] != c && text_[j] != u'<') ++j;
            if (j < length_ && text_[j] == c) {
                t.kind = Tok::Quoted;
                pos_ = j + 1;
                t.end = pos_;
                return t;
            }
            return Plain(t);
        }
        if (c == u'/') {
            if (c1 == u'>') {
                t.kind = Tok::ShortClose;
                pos_ += 2;
                t.end = pos_;
                return t;
            }
            return Plain(t);
        }
        if (c == u'<') {
            // "</" starts an end tag and "<?" a declaration; both are two characters long, while a
            // plain "<" is one.
            t.kind = c1 == u'/' ? Tok::EndTagStart : c1 == u'?' ? Tok::DeclStart : Tok::StartTag;
            pos_ += t.kind == Tok::StartTag ? 1 : 2;
            t.end = pos_;
            return t;
        }
        if (c == u'=' || c == u'>') {
            t.kind = c == u'=' ? Tok::Equals : Tok::Close;
            ++pos_;
            t.end = pos_;
            return t;
        }
        return Plain(t);
    }

    // Plain text from the current position up to the next blank, "<", "=", ">" or "/>"; at least
    // one character.
    Token Plain(Token t) {
        // Starts one past pos_, so even a lone delimiter such as a quote or '/' makes a
        // one-character token.
        size_t j = pos_ + 1;
        while (j < length_) {
            const char16_t c = text_[j];
            if (IsBlank(c) || c == u'<' || c == u'=' || c == u'>' ||
                (c == u'/' && j + 1 < length_ && text_[j + 1] == u'>')) {
                break;
            }
            ++j;
        }
        t.kind = Tok::Plain;
        pos_ = j;
        t.end = j;
        return t;
    }

    bool ReadClear(XmlNodeData* el, const Token& t) {
        const std::u16string_view rest(text_ + t.end, length_ - t.end);
        std::u16string_view closing = kClearTags[t.clearTag].closing;
        // A DOCTYPE whose first '<' comes before its first '>' has an internal subset, so it ends
        // at "]>" instead, as in `<!DOCTYPE x [<!ENTITY e "v">]>`.
        if (t.clearTag == kClearDocType) {
            const size_t gt = rest.find(u'>');
            const size_t lt = rest.find(u'<');
            if (lt != std::u16string_view::npos && (gt == std::u16string_view::npos || lt < gt))
                closing = u"]>";
        }
        // The content between the delimiters is stored raw, without entity decoding.
        const size_t at = rest.find(closing);
        if (at == std::u16string_view::npos) {
            error_ = kXmlUnmatchedClearTag;
            return false;
        }
        if (at > kXmlMaxItemLength || !Spend(at)) {
            error_ = kXmlTooLarge;
            return false;
        }
        el->order.push_back(static_cast<int32_t>(el->clears.size() * 4 + kOrderClear));
        el->clears.push_back({std::u16string(rest.substr(0, at)), static_cast<XmlClearTag>(t.clearTag)});
        // Resumes after the closing delimiter, which is not part of the stored text.
        pos_ = t.end + at + closing.size();
        return true;
    }

    // Adds the character data [from, to) as a text; a comment that sits between two texts is
    // dropped and the texts merge.
    bool Flush(XmlNodeData* el, size_t from, size_t to) {
        // The range can be empty or reversed, and both give nothing to add; surrounding blanks are
        // trimmed, so whitespace-only runs add no text.
        std::u16string_view raw(text_ + from, to > from ? to - from : 0);
        while (!raw.empty() && IsBlank(raw.front())) raw.remove_prefix(1);
        while (!raw.empty() && IsBlank(raw.back())) raw.remove_suffix(1);
        if (raw.empty()) return true;
        if (raw.size() > kXmlMaxItemLength) {
            error_ = kXmlTooLarge;
            return false;
        }
        std::u16string text;
        if (!XmlDecodeEntities(raw, text)) {
            error_ = kXmlBadEntity;
            return false;
        }
        if (!Spend(text.size())) {
            error_ = kXmlTooLarge;
            return false;
        }
        const size_t n = el->order.size();
        // When the last two order entries are a text and then a comment, the comment is erased and
        // the new text is appended to that text; for example, "a<!--c-->b" yields the single text
        // "ab".
        if (!el->texts.empty() && !el->clears.empty() && n >= 2 && (el->order[n - 2] & 3) == kOrderText &&
            (el->order[n - 1] & 3) == kOrderClear && el->clears[el->order[n - 1] / 4].tag == kClearComment) {
            el->clears.erase(el->clears.begin() + el->order[n - 1] / 4);
            el->order.pop_back();
            std::u16string& previous = el->texts[el->order[n - 2] / 4];
            if (previous.size() + text.size() > kXmlMaxItemLength) {
                error_ = kXmlTooLarge;
                return false;
            }
            previous += text;
            return true;
        }
        el->order.push_back(static_cast<int32_t>(el->texts.size() * 4 + kOrderText));
        el->texts.push_back(std::move(text));
        return true;
    }

    const char16_t* text_;
    size_t length_;
    size_t pos_ = 0;
    int error_ = kXmlOk;
    size_t elements_ = 0;
    size_t items_ = 0;  // elements, attributes, texts and clear items kept so far
    size_t units_ = 0;  // their UTF-16 units
    // ParseElement clears this once an ancestor's name matches the recorded end tag.
    std::optional<size_t> pendingEnd_;  // position of the name of an end tag no element matched yet
};

}  // namespace

// ---- ParseString and lookups ----

CXmlNode CXmlNode::ParseString(const char16_t* text, int* errorCode) {
    // A null text gives an empty handle and kXmlNoElement.
    if (!text) {
        if (errorCode) *errorCode = kXmlNoElement;
        return {};
    }
    // The handle owns the document's initial reference and releases the tree on every early
    // return.
    CXmlNode doc(new XmlNodeData);
    XmlParser parser(text);
    parser.ParseElement(doc.data_, 0);
    // A document without any child element reports kXmlNoElement, whatever error the parser
    // recorded.
    const int code = doc.data_->children.empty() ? kXmlNoElement : parser.error();
    if (errorCode) *errorCode = code;
    // Missing end tags and a missing element still return what was parsed; any other error returns
    // an empty handle.
    if (code != kXmlOk && code != kXmlMissingEndTag && code != kXmlNoElement) return {};
    const XmlNodeData* d = doc.data_;
    // When the lone element is the only content, it is returned in place of the document and has
    // no parent afterwards.
    if (d->children.size() == 1 && d->texts.empty() && d->clears.empty() && d->attributes.empty()) {
        XmlNodeData* only = d->children.front();
        AddRef(only);
        return CXmlNode(only);  // the document is released with `doc`, detaching its child
    }
    return doc;
}

CXmlNode CXmlNode::GetChildNode(std::u16string_view name, int* iterator) const {
    if (!data_) return {};
    // The iterator stores the index after the last match, so repeated calls walk the matches in
    // turn; with children [item, x, item] the calls set it to 1, then 3, and the third call
    // returns an empty handle without changing it.
    const int from = iterator && *iterator > 0 ? *iterator : 0;
    for (size_t i = static_cast<size_t>(from); i < data_->children.size(); ++i) {
        XmlNodeData* c = data_->children[i];
        if (c->name && EqualsNoCase(*c->name, name)) {
            if (iterator) *iterator = static_cast<int>(i) + 1;
            AddRef(c);
            return CXmlNode(c);
        }
    }
    return {};
}

CXmlNode CXmlNode::GetChildNode(int index) const {
    // Negative or out-of-range indexes give an empty handle.
    if (!data_ || index < 0 || static_cast<size_t>(index) >= data_->children.size()) return {};
    XmlNodeData* c = data_->children[static_cast<size_t>(index)];
    AddRef(c);
    return CXmlNode(c);
}

int CXmlNode::GetChildCount() const {
    return data_ ? static_cast<int>(data_->children.size()) : 0;
}

const std::u16string* CXmlNode::GetAttribute(std::u16string_view name) const {
    if (!data_) return nullptr;
    for (const XmlAttribute& a : data_->attributes) {
        // The first attribute with a matching name wins; a value-less attribute returns nullptr,
        // the same as an absent one.
        if (EqualsNoCase(a.name, name)) return a.value ? &*a.value : nullptr;
    }
    return nullptr;
}

const std::u16string* CXmlNode::GetName() const {
    return data_ && data_->name ? &*data_->name : nullptr;
}

bool CXmlNode::IsDeclaration() const {
    return data_ && data_->isDeclaration;
}

CXmlNode CXmlNode::GetParent() const {
    if (!data_ || !data_->parent) return {};
    // The returned handle holds its own reference, so the parent stays alive while it is kept.
    AddRef(data_->parent);
    return CXmlNode(data_->parent);
}

const std::vector<std::u16string>& CXmlNode::Texts() const {
    return data_ ? data_->texts : kNoTexts;
}
const std::vector<XmlClear>& CXmlNode::Clears() const {
    return data_ ? data_->clears : kNoClears;
}
const std::vector<XmlAttribute>& CXmlNode::Attributes() const {
    return data_ ? data_->attributes : kNoAttributes;
}
const std::vector<int32_t>& CXmlNode::Order() const {
    return data_ ? data_->order : kNoOrder;
}
int CXmlNode::References() const {
    // Returns 0 for a null handle; otherwise it counts the parent's reference, if any, and every
    // handle to the node.
    return data_ ? data_->references : 0;
}
