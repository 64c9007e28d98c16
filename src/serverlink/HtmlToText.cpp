// HtmlToText on gumbo: the fragment is parsed as the content of a <div>, then
// its nodes are written out the way a browser renders text.
#include <gumbo.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/cp1252.h"
#include "serverlink/untHTTP.h"

namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Collects UTF-8 text line by line: blanks collapse to one space, and blanks
// at the start or end of a line are dropped.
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
        out_ += "\r\n";
        lineHasText_ = false;
        pendingSpace_ = false;
    }

    // A block boundary: starts a new line unless the current one is empty.
    void BlockBreak() {
        if (lineHasText_)
            LineBreak();
        else
            pendingSpace_ = false;
    }

    // Table cells on one row are set apart by a space.
    void Separate() { pendingSpace_ = lineHasText_; }

    std::string Finish() {
        while (out_.ends_with("\r\n")) out_.resize(out_.size() - 2);
        return std::move(out_);
    }

private:
    void Put(char c) {
        if (pendingSpace_) out_ += ' ';
        pendingSpace_ = false;
        out_ += c;
        lineHasText_ = true;
    }

    std::string out_;
    bool lineHasText_ = false;
    bool pendingSpace_ = false;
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

struct OutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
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
    const std::string utf8 = Cp1252ToUtf8(html);
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    // Parse errors are of no use here, and recording each one copies the
    // stack of open elements: deeply nested markup would take quadratic time.
    options.max_errors = 0;
    std::unique_ptr<GumboOutput, OutputDeleter> output(gumbo_parse_with_options(&options, utf8.data(), utf8.size()));
    if (!output || !output->document) return {};
    return Utf8ToCp1252(Render(output->document));
}
