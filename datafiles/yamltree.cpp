#include "datafiles/yamltree.h"

#include <istream>
#include <streambuf>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

namespace datafiles {

enum class YamlKind : std::uint8_t { null, scalar, sequence, map };

struct YamlTree {
    struct Node {
        YamlKind kind = YamlKind::null;
        int line = 0;
        std::uint32_t first = 0;  // scalar: its offset in text; else its first entry in entries
        std::uint32_t count = 0;  // scalar: its length; else its entries
    };
    std::vector<Node> nodes;
    std::vector<std::uint32_t> entries;  // the entries of each collection, one after another
    std::string text;                    // every scalar, one after another
};

bool YamlNode::IsNull() const {
    return !tree_ || tree_->nodes[index_].kind == YamlKind::null;
}
bool YamlNode::IsScalar() const {
    return tree_ && tree_->nodes[index_].kind == YamlKind::scalar;
}
bool YamlNode::IsSequence() const {
    return tree_ && tree_->nodes[index_].kind == YamlKind::sequence;
}
bool YamlNode::IsMap() const {
    return tree_ && tree_->nodes[index_].kind == YamlKind::map;
}
std::string_view YamlNode::Scalar() const {
    if (!IsScalar()) return {};
    const YamlTree::Node& node = tree_->nodes[index_];
    return std::string_view(tree_->text).substr(node.first, node.count);
}
int YamlNode::line() const {
    return tree_ ? tree_->nodes[index_].line : -1;
}
std::size_t YamlNode::entries() const {
    return IsSequence() || IsMap() ? tree_->nodes[index_].count : 0;
}
YamlNode YamlNode::entry(std::size_t i) const {
    return {tree_, tree_->entries[tree_->nodes[index_].first + i]};
}

namespace {

// An input stream over the text as it lies in memory, so that the parser reads it
// without a copy.
class ViewBuffer : public std::streambuf {
  public:
    explicit ViewBuffer(std::string_view text) {
        char* begin = const_cast<char*>(text.data());  // only ever read
        setg(begin, begin, begin + text.size());
    }
};

// Builds the tree from the parser's events. A collection's entries are gathered on
// a stack until it ends, then laid down together.
class Builder : public YAML::EventHandler {
  public:
    Builder(YamlTree& tree, std::uint64_t limit) : t_(tree), limit_(limit) {}

    std::vector<std::uint32_t> roots;

    void OnDocumentStart(const YAML::Mark& mark) override {
        // yaml-cpp 0.7 begins a broken stream's next document where the last one
        // began (a lone "," at the top level) and would go on for ever.
        if (started_ && mark.pos <= last_)
            throw YAML::ParserException(mark, "the stream goes no further here");
        started_ = true;
        last_ = mark.pos;
        anchors_.clear();  // anchors name nodes of their own document only
    }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        add(make(mark, YamlKind::null), anchor, 1, 1);
    }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        if (anchor >= anchors_.size() || anchors_[anchor].second == 0)
            throw YAML::ParserException(mark, "an alias inside the node it names");
        at_ = mark;
        const std::uint64_t size = anchors_[anchor].second;
        add(anchors_[anchor].first, YAML::NullAnchor, size, size);
    }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override {
        const std::uint32_t n = make(mark, YamlKind::scalar);
        t_.nodes[n].first = std::uint32_t(t_.text.size());
        t_.nodes[n].count = std::uint32_t(value.size());
        t_.text += value;
        add(n, anchor, 1, 1);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(mark, YamlKind::sequence, anchor);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(mark, YamlKind::map, anchor);
    }
    void OnMapEnd() override { close(); }

  private:
    struct Open {
        std::uint32_t node;
        YAML::anchor_t anchor;
        std::uint64_t size = 1;  // nodes, aliases written out
        std::vector<std::uint32_t> entries;
    };

    std::uint32_t make(const YAML::Mark& mark, YamlKind kind) {
        at_ = mark;
        t_.nodes.push_back({kind, mark.line, 0, 0});
        return std::uint32_t(t_.nodes.size() - 1);
    }
    void name(YAML::anchor_t anchor, std::uint32_t node, std::uint64_t size) {
        if (anchor == YAML::NullAnchor) return;
        if (anchors_.size() <= anchor) anchors_.resize(anchor + 1, {0, 0});
        anchors_[anchor] = {node, size};
    }
    // A finished node (or an alias's node) of the given expanded size; grown is
    // how much it adds to the whole (a collection's entries were added already).
    void add(std::uint32_t node, YAML::anchor_t anchor, std::uint64_t size, std::uint64_t grown) {
        name(anchor, node, size);
        expanded_ += grown;
        if (expanded_ > limit_)
            throw YAML::ParserException(
                at_, "with every alias written out the stream would hold more than " +
                         std::to_string(limit_) + " nodes (" + std::to_string(expandedlimit) +
                         " per byte of the file); not read");
        if (stack_.empty()) {
            roots.push_back(node);
        } else {
            stack_.back().entries.push_back(node);
            stack_.back().size += size;
        }
    }
    void open(const YAML::Mark& mark, YamlKind kind, YAML::anchor_t anchor) {
        const std::uint32_t n = make(mark, kind);
        name(anchor, n, 0);  // 0: not complete, so an alias to it is a loop
        stack_.push_back({n, anchor, 1, {}});
    }
    void close() {
        Open done = std::move(stack_.back());
        stack_.pop_back();
        YamlTree::Node& node = t_.nodes[done.node];
        node.first = std::uint32_t(t_.entries.size());
        node.count = std::uint32_t(done.entries.size());
        t_.entries.insert(t_.entries.end(), done.entries.begin(), done.entries.end());
        add(done.node, done.anchor, done.size, 1);
    }

    YamlTree& t_;
    std::uint64_t limit_;
    std::uint64_t expanded_ = 0;
    std::vector<Open> stack_;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> anchors_;  // node, expanded size
    YAML::Mark at_ = YAML::Mark::null_mark();  // of the last event, for messages
    bool started_ = false;
    int last_ = 0;
};

}  // namespace

YamlStream readyaml(std::string_view text) {
    YamlStream out;
    // Offsets and counts are 32 bits; every caller reads far less than this.
    if (text.size() > (std::uint64_t(1) << 30)) {
        out.error = YamlStream::Error{-1, -1, "larger than 1 GiB; not read"};
        return out;
    }
    auto tree = std::make_shared<YamlTree>();
    try {
        ViewBuffer buffer(text);
        std::istream in(&buffer);
        YAML::Parser parser(in);
        Builder builder(*tree, expandedlimit * text.size() + 4096);
        while (parser.HandleNextDocument(builder)) {
        }
        for (std::uint32_t root : builder.roots) out.documents.emplace_back(tree.get(), root);
        out.tree = std::move(tree);
    } catch (const YAML::Exception& e) {
        out.documents.clear();
        out.error = YamlStream::Error{e.mark.is_null() ? -1 : e.mark.line,
                                      e.mark.is_null() ? -1 : e.mark.column, e.msg};
    }
    return out;
}

}  // namespace datafiles
