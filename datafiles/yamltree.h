// A YAML stream read into a small tree of our own, for the HEPData reader. The
// tree yaml-cpp loads costs several hundred bytes a node and an alias is walked
// once per use: a table of 64 MiB took gigabytes, and a few kilobytes of aliases
// could stand for millions of rows. Here a node costs a few dozen bytes, an alias
// is the node it names (no copy), and the size the document would have with every
// alias written out is counted while it is read: past expandedlimit nodes per byte
// of the text the stream is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace datafiles {

// How many nodes, aliases written out, a stream may hold per byte of its text (and
// a few thousand more for the smallest ones). A text without aliases has at most
// about one node per byte.
inline constexpr std::uint64_t expandedlimit = 4;

struct YamlTree;

// One node of a YamlTree, valid while the tree lives. A default node is null.
class YamlNode {
  public:
    YamlNode() = default;
    YamlNode(const YamlTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

    bool IsNull() const;
    bool IsScalar() const;
    bool IsSequence() const;
    bool IsMap() const;
    // The text of a scalar (it lives in the tree); empty for any other node.
    std::string_view Scalar() const;
    // The line (from 0) where the node begins; -1 for a default node.
    int line() const;
    // The items of a sequence, or the keys and values of a map (key i is entry 2i,
    // its value 2i + 1); none for any other node.
    std::size_t entries() const;
    YamlNode entry(std::size_t i) const;

  private:
    const YamlTree* tree_ = nullptr;
    std::uint32_t index_ = 0;
};

// A stream's documents, or why it cannot be read: line and column from 0 (-1 when
// unknown) and the parser's message.
struct YamlStream {
    std::shared_ptr<const YamlTree> tree;
    std::vector<YamlNode> documents;
    struct Error {
        int line = -1, column = -1;
        std::string what;
    };
    std::optional<Error> error;
};

// Reads the text. Never takes more time or memory than a small multiple of its size.
YamlStream readyaml(std::string_view text);

}  // namespace datafiles
