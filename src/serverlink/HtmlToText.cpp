// HtmlToText on gumbo: the fragment is parsed as the content of a <div>, then
// its nodes are written out the way a browser renders text.
//
// Gumbo's work grows faster than its input on hostile markup (nesting, many
// attributes, formatting elements to reopen), and it frees its tree
// recursively. So the fragment is first cut and reshaped (TameMarkup), the
// tree lives in an arena that is freed in one sweep, and the walk over it
// keeps its own stack.
#include <gumbo.h>

#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/TextHelpers.h"
#include "common/Windows1252.h"
#include "serverlink/HttpClient.h"
#include "serverlink/ServerReply.h"

namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The index just after the ">" that ends a tag whose name ends at `i`, or
// npos when the text ends first. Quoted attribute values may hold ">".
std::size_t TagEnd(std::string_view html, std::size_t i, bool& selfClosing) {
    const std::size_t n = html.size();
    selfClosing = false;
    while (i < n) {
        const char c = html[i];
        if (c == '>') return i + 1;
        selfClosing = c == '/' && i + 1 < n && html[i + 1] == '>';
        if (c == '/' || IsHtmlSpace(c)) {
            ++i;
            continue;
        }
        // An attribute name (a first "=" belongs to it), then maybe a value.
        std::size_t j = i + 1;
        while (j < n && !IsHtmlSpace(html[j]) && html[j] != '/' && html[j] != '>' && html[j] != '=') ++j;
        std::size_t k = j;
        while (k < n && IsHtmlSpace(html[k])) ++k;
        if (k >= n || html[k] != '=') {
            i = j;
            continue;
        }
        ++k;
        while (k < n && IsHtmlSpace(html[k])) ++k;
        if (k < n && (html[k] == '"' || html[k] == '\'')) {
            const std::size_t close = html.find(html[k], k + 1);
            if (close == std::string_view::npos) return std::string_view::npos;
            i = close + 1;
            continue;
        }
        while (k < n && !IsHtmlSpace(html[k]) && html[k] != '>') ++k;
        i = k;
    }
    return std::string_view::npos;
}

// Elements whose content the parser reads as text up to their end tag.
bool IsRawText(std::string_view name) {
    for (std::string_view raw : {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                                 "noscript"}) {
        if (name == raw) return true;
    }
    return false;
}

// The fragment as the parser gets it: at most kMaxHtmlInput bytes; every tag
// without its attributes, which plain text never shows and whose number
// makes the parser quadratic; and only the first kMaxHtmlTags tags, which
// bounds the nesting and with it the parser's work. Text is copied as it is.
// A tag starts where the parser's does: "<" or "</" and an ASCII letter.
std::string TameMarkup(std::string_view html) {
    const bool cut = html.size() > kMaxHtmlInput;
    html = html.substr(0, kMaxHtmlInput);
    std::string out;
    out.reserve(html.size());
    std::size_t tags = 0;
    std::string rawText;  // the kept element whose content the parser takes as text
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, lt - i));
        const bool endTag = lt + 1 < html.size() && html[lt + 1] == '/';
        const std::size_t nameStart = lt + (endTag ? 2 : 1);
        if (nameStart >= html.size() && cut) break;  // a tag the cut split
        if (nameStart >= html.size() || !IsAsciiLetter(html[nameStart])) {
            out += '<';
            i = lt + 1;
            continue;
        }
        std::size_t nameEnd = nameStart;
        while (nameEnd < html.size() && !IsHtmlSpace(html[nameEnd]) && html[nameEnd] != '/' && html[nameEnd] != '>')
            ++nameEnd;
        bool selfClosing = false;
        const std::size_t end = TagEnd(html, nameEnd, selfClosing);
        if (end == std::string_view::npos) break;  // a tag cut off by the end: the parser drops it too
        std::string name;
        for (std::size_t k = nameStart; k < nameEnd; ++k) name += AsciiLower(html[k]);
        // The end tag of a kept element whose content is raw text passes the
        // cap too, so that the text after it is not swallowed.
        const bool closesRawText = endTag && name == rawText;
        if (++tags <= kMaxHtmlTags || closesRawText) {
            out += (endTag ? "</" : "<") + name + (selfClosing && !endTag ? "/>" : ">");
            if (!endTag && IsRawText(name)) rawText = name;
            if (closesRawText) rawText.clear();
        }
        i = end;
    }
    return out;
}

// Collects UTF-8 text line by line: blanks collapse to one space, and blanks
// at the start or end of a line are dropped. A block boundary breaks the line
// only when more text follows; a <br> always does. Stops taking text once
// the text holds kMaxShownLines lines.
class TextWriter {
public:
    void Text(std::string_view text) {
        for (char c : text) {
            if (IsHtmlSpace(c)) {
                pendingSpace_ = lineHasText_;
                continue;
            }
            Put(c);
        }
    }

    // Preformatted text keeps its blanks and line breaks.
    void Preformatted(std::string_view text) {
        for (char c : text) {
            if (c == '\r') continue;
            if (c == '\n')
                LineBreak();
            else
                Put(c);
        }
    }

    void LineBreak() {
        FlushBlockBreak();
        Break();
    }

    // A block boundary: the next text starts a new line unless the current
    // one is empty.
    void BlockBreak() {
        pendingBlockBreak_ = pendingBlockBreak_ || lineHasText_;
        pendingSpace_ = false;
    }

    // Table cells on one row are set apart by a space.
    void Separate() { pendingSpace_ = lineHasText_; }

    bool Full() const { return full_; }

    std::string Finish() { return std::move(out_); }

private:
    void Put(char c) {
        FlushBlockBreak();
        if (full_) return;
        if (pendingSpace_) out_ += ' ';
        pendingSpace_ = false;
        out_ += c;
        lineHasText_ = true;
    }

    void FlushBlockBreak() {
        if (!pendingBlockBreak_) return;
        pendingBlockBreak_ = false;
        Break();
    }

    void Break() {
        if (full_ || breaks_ + 1 >= kMaxShownLines) {
            full_ = true;  // a new line would be one too many
            return;
        }
        out_ += "\r\n";
        ++breaks_;
        lineHasText_ = false;
        pendingSpace_ = false;
    }

    std::string out_;
    std::size_t breaks_ = 0;
    bool lineHasText_ = false;
    bool pendingSpace_ = false;
    bool pendingBlockBreak_ = false;
    bool full_ = false;
};

bool IsHidden(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE: case GUMBO_TAG_NOSCRIPT:
            return true;
        default:
            return false;
    }
}

bool IsPreformatted(GumboTag tag) {
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_PLAINTEXT || tag == GUMBO_TAG_XMP;
}

bool IsBlock(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_ADDRESS: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE: case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_CAPTION: case GUMBO_TAG_CENTER: case GUMBO_TAG_DD: case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_DIR: case GUMBO_TAG_DIV: case GUMBO_TAG_DL: case GUMBO_TAG_DT:
        case GUMBO_TAG_FIELDSET: case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_FORM: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4:
        case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_HEADER: case GUMBO_TAG_HGROUP: case GUMBO_TAG_HR:
        case GUMBO_TAG_LI: case GUMBO_TAG_MAIN: case GUMBO_TAG_MENU: case GUMBO_TAG_NAV: case GUMBO_TAG_OL:
        case GUMBO_TAG_P: case GUMBO_TAG_SECTION: case GUMBO_TAG_SUMMARY: case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TR: case GUMBO_TAG_UL:
            return true;
        default:
            return IsPreformatted(tag);
    }
}

// Every block gumbo takes, on one list: gumbo frees its tree by recursion,
// which deep nesting would carry past the end of the stack; the arena frees
// what is left in one sweep instead.
class GumboArena {
public:
    GumboArena() = default;
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena() {
        while (head_) Release(head_);
    }

    static void* Allocate(void* arena, std::size_t size) {
        auto* self = static_cast<GumboArena*>(arena);
        void* raw = std::malloc(sizeof(Header) + size);
        if (!raw) return nullptr;  // as malloc does
        auto* block = new (raw) Header{nullptr, self->head_};
        if (self->head_) self->head_->prev = block;
        self->head_ = block;
        return block + 1;
    }

    static void Deallocate(void* arena, void* ptr) {
        if (ptr) static_cast<GumboArena*>(arena)->Release(static_cast<Header*>(ptr) - 1);
    }

private:
    struct alignas(std::max_align_t) Header {
        Header* prev;
        Header* next;
    };

    void Release(Header* block) {
        if (block->prev) block->prev->next = block->next;
        else head_ = block->next;
        if (block->next) block->next->prev = block->prev;
        std::free(block);
    }

    Header* head_ = nullptr;
};

// Walks the tree without recursion, so that deeply nested markup cannot
// exhaust the stack.
std::string Render(const GumboNode* root) {
    TextWriter writer;
    struct Frame {
        const GumboNode* node;
        unsigned next;  // the next child to visit
    };
    std::vector<Frame> stack{{root, 0}};
    int preformatted = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children
                                      : node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE
                                          ? &node->v.element.children
                                          : nullptr;
        if (writer.Full()) break;
        if (children && frame.next < children->length) {
            const auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
            switch (child->type) {
                case GUMBO_NODE_TEXT: case GUMBO_NODE_WHITESPACE: case GUMBO_NODE_CDATA:
                    if (preformatted > 0)
                        writer.Preformatted(child->v.text.text);
                    else
                        writer.Text(child->v.text.text);
                    break;
                case GUMBO_NODE_ELEMENT: {
                    const GumboTag tag = child->v.element.tag;
                    if (IsHidden(tag)) break;
                    if (tag == GUMBO_TAG_BR) {
                        writer.LineBreak();
                        break;
                    }
                    if (IsBlock(tag)) writer.BlockBreak();
                    if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) writer.Separate();
                    if (IsPreformatted(tag)) ++preformatted;
                    stack.push_back({child, 0});
                    break;
                }
                default:  // comments, templates
                    break;
            }
            continue;
        }
        if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboTag tag = node->v.element.tag;
            if (IsBlock(tag)) writer.BlockBreak();
            if (IsPreformatted(tag)) --preformatted;
        }
        stack.pop_back();
    }
    return writer.Finish();
}

}  // namespace

std::string HtmlToText(std::string_view html) {
    if (html.empty()) return {};
    const std::string utf8 = Cp1252ToUtf8(TameMarkup(html));
    GumboArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboArena::Allocate;
    options.deallocator = &GumboArena::Deallocate;
    options.userdata = &arena;
    options.fragment_context = GUMBO_TAG_DIV;
    // Parse errors are of no use here, and recording each one copies the
    // stack of open elements: deeply nested markup would take quadratic time.
    options.max_errors = 0;
    // The output is never handed to gumbo_destroy_output: the arena frees it.
    const GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
    if (!output || !output->document) return {};
    std::string text = Utf8ToCp1252(Render(output->document));
    if (text.size() > kMaxShownBytes) text.resize(kMaxShownBytes);
    return text;
}
