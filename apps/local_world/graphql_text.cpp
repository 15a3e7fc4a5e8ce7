/*
 * Reads a query text into a tree of fields, cuts JSON values down to such a tree, and picks single
 * arguments out of the raw text between parentheses. The parser makes one forward pass by
 * recursive descent, collects the fragments that follow the operation, and only then puts their
 * fields in place of the spreads. Argument texts stay unparsed in their Field; the readers search
 * them later by key and share value_start to find where a value begins. Syntax errors throw, while
 * an absent argument gives nullopt.
 */
#include "graphql_text.hpp"

#include <cctype>
#include <map>
#include <stdexcept>

namespace world::gql {
namespace {

using Json = nlohmann::ordered_json;

// The cast matters: std::isalnum is undefined for the negative values a plain char can hold.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Good for one document() call, as pos_ only moves forward. text_ is a view, so the query text
// must outlive the parser; the fields it returns own their strings.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::vector<Field> document() {
    skip();
    // "query Name { ... }", "query { ... }" or a bare "{ ... }"
    if (peek_word() == "query") {
      (void)word();
      skip();
      // Anything but a brace here must be the operation's name, which is read and dropped.
      if (at() != '{') (void)word();
    }
    std::vector<Field> fields = selection();
    // Fragment definitions follow the operation: "fragment info on Type { ... }".
    for (skip(); pos_ < text_.size(); skip()) {
      if (word() != "fragment") fail("a fragment definition");
      const std::string name = word();
      if (word() != "on") fail("'on'");
      (void)word();
      fragments_[name] = selection();
    }
    // Spreads can be replaced only now, because the fragments they name are defined after the
    // fields that use them.
    for (Field& field : fields) resolve(field.selection);
    return fields;
  }

 private:
  [[noreturn]] void fail(std::string_view wanted) const {
    throw std::invalid_argument("query text: expected " + std::string(wanted) + " at " +
                                std::to_string(pos_));
  }
  // The '\0' past the end lets callers compare a character without a bounds check of their own.
  char at() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void skip() {
    // GraphQL treats commas as blanks, so `id,name` and `id name` read the same.
    while (pos_ < text_.size() &&
           (std::isspace(static_cast<unsigned char>(text_[pos_])) != 0 || text_[pos_] == ',')) {
      ++pos_;
    }
  }
  // Does not skip blanks and may return an empty view; word() skips first and throws on an empty
  // one.
  std::string_view peek_word() const {
    std::size_t end = pos_;
    while (end < text_.size() && name_char(text_[end])) ++end;
    return text_.substr(pos_, end - pos_);
  }
  std::string word() {
    skip();
    const std::string_view found = peek_word();
    if (found.empty()) fail("a name");
    pos_ += found.size();
    return std::string(found);
  }
  void expect(char c) {
    skip();
    if (at() != c) fail(std::string(1, c));
    ++pos_;
  }

  // The text up to the parenthesis that closes the one just read; strings may hold brackets.
  std::string arguments() {
    const std::size_t start = pos_;
    int depth = 1;
    bool quoted = false;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (quoted) {
        // Steps over the escaped character, so `\"` does not end the string.
        if (c == '\\')
          ++pos_;
        else if (c == '"')
          quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        // In `hero(id:5)` start is 5 and the closing parenthesis is at 9, so 4 characters, `id:5`,
        // are returned and pos_ moves on to 10.
        return std::string(text_.substr(start, pos_++ - start));
      }
    }
    fail("')'");
  }

  std::vector<Field> selection() {
    expect('{');
    std::vector<Field> fields;
    for (skip(); at() != '}'; skip()) {
      // At the end of the text at() gives '\0', which is not a brace, so the loop is entered and
      // an unclosed selection is reported here.
      if (pos_ >= text_.size()) fail("'}'");
      if (text_.substr(pos_, 3) == "...") {
        pos_ += 3;
        // A spread is stored as a field with the alias "...", which no real alias can equal
        // because names hold only letters, digits and underscores. The fragment's name goes into
        // `name`.
        fields.push_back(Field{"...", word(), "", {}});
        continue;
      }
      Field field;
      field.name = word();
      skip();
      if (at() == ':') {
        ++pos_;
        // The first word turns out to be an alias only once a colon follows: `a: hero` gives alias
        // `a` and name `hero`.
        field.alias = field.name;
        field.name = word();
        skip();
      } else {
        field.alias = field.name;
      }
      if (at() == '(') {
        ++pos_;
        field.arguments = arguments();
        skip();
      }
      if (at() == '{') field.selection = selection();
      fields.push_back(std::move(field));
    }
    ++pos_;
    return fields;
  }

  void resolve(std::vector<Field>& fields) const {
    std::vector<Field> out;
    for (Field& field : fields) {
      if (field.alias == "...") {
        const auto found = fragments_.find(field.name);
        if (found == fragments_.end())
          throw std::invalid_argument("unknown fragment " + field.name);
        for (const Field& inner : found->second) out.push_back(inner);
      } else {
        resolve(field.selection);
        out.push_back(std::move(field));
      }
    }
    fields = std::move(out);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::map<std::string, std::vector<Field>> fragments_;
};

// Where the value of `key:` starts, past blanks; npos when the key is not there.
std::size_t value_start(std::string_view arguments, std::string_view key) {
  for (std::size_t at = arguments.find(key); at != std::string_view::npos;
       at = arguments.find(key, at + 1)) {
    // Rejects a key that is only the tail of a longer name. The colon test below rejects the head
    // of one: for `id` in `where:{id_in:[1],id:5}` the match at 7 is followed by an underscore, so
    // the match at 17 is taken and 20 returned.
    const bool starts = at == 0 || !name_char(arguments[at - 1]);
    std::size_t next = at + key.size();
    while (next < arguments.size() && arguments[next] == ' ') ++next;
    if (starts && next < arguments.size() && arguments[next] == ':') {
      ++next;
      while (next < arguments.size() && arguments[next] == ' ') ++next;
      return next;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<Field> parse_query(std::string_view text) { return Parser(text).document(); }

Json project(const Json& value, const std::vector<Field>& selection) {
  if (selection.empty()) return value;
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(project(item, selection));
    return out;
  }
  if (!value.is_object()) return value;
  Json out = Json::object();
  for (const Field& field : selection) {
    const auto found = value.find(field.name);
    // Keys come out in the order of the selection: `{"id":7,"level":3}` under `n: level x` becomes
    // `{"n":3,"x":null}`.
    out[field.alias] = found == value.end() ? Json(nullptr) : project(*found, field.selection);
  }
  return out;
}

std::optional<std::string> text_argument(std::string_view arguments, std::string_view key) {
  const std::size_t start = value_start(arguments, key);
  if (start == std::string_view::npos || arguments[start] != '"') return std::nullopt;
  const std::size_t end = arguments.find('"', start + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(arguments.substr(start + 1, end - start - 1));
}

// Reads bare values only: `id: 12` gives "12", while `id: "12"` gives nullopt because a quote is
// not a name character.
std::optional<std::string> word_argument(std::string_view arguments, std::string_view key) {
  const std::size_t start = value_start(arguments, key);
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = start;
  while (end < arguments.size() && name_char(arguments[end])) ++end;
  if (end == start) return std::nullopt;
  return std::string(arguments.substr(start, end - start));
}

// Quotes and spaces are dropped and empty items skipped, so `[1, "ab"]` gives "1" and "ab". `[]`
// gives an empty list rather than nullopt, which lets a caller tell it from a missing key.
std::optional<std::vector<std::string>> list_argument(std::string_view arguments,
                                                      std::string_view key) {
  const std::size_t start = value_start(arguments, key);
  if (start == std::string_view::npos || arguments[start] != '[') return std::nullopt;
  const std::size_t end = arguments.find(']', start);
  if (end == std::string_view::npos) return std::nullopt;
  std::vector<std::string> items;
  std::string item;
  for (std::size_t i = start + 1; i < end; ++i) {
    const char c = arguments[i];
    if (c == ',') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else if (c != '"' && c != ' ') {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace world::gql
