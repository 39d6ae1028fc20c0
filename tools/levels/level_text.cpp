// Parsing, checking, formatting and encoding levels in the text notation.
#include "levels/level_text.h"

#include <algorithm>

namespace trulen::levels {
namespace {

// Three characters stand for floor. A tab is not accepted, so one between two walls is reported by
// parse_collection as an unknown character.
bool is_board_char(char c) {
    switch (c) {
    case '#':
    case ' ':
    case '-':
    case '_':
    case '$':
    case '.':
    case '*':
    case '@':
    case '+': return true;
    default: return false;
    }
}

// Cutting '\r' lets files with CRLF line ends parse like the rest. A line of nothing but blanks
// becomes empty here, and so separates levels in parse_collection.
std::string trim_right(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
    return std::string(s.substr(0, end));
}

// A board line starts with a wall (after floor), or holds board characters
// only with at least one wall. Anything else is title or comment.
bool looks_like_board(const std::string& line) {
    // All three spellings of floor are skipped here. A line made of them alone, such as "-----",
    // is no board line.
    std::size_t first = line.find_first_not_of(" -_");
    if (first == std::string::npos) return false;
    // The rest of the line is left unchecked on purpose: "##a##" must still count as a board line,
    // so that parse_collection can name the bad character instead of taking the line for text.
    if (line[first] == '#') return true;
    return line.find('#') != std::string::npos && std::all_of(line.begin(), line.end(), is_board_char);
}

// A line of the notation alone: at the edge of a level only such a line is a
// row, so that a title may begin with '#'.
bool pure_board(const std::string& line) {
    // The wall is required because a ruler such as "-----" or a lone "." also consists of board
    // characters and would otherwise become a row.
    return line.find('#') != std::string::npos && std::all_of(line.begin(), line.end(), is_board_char);
}

// Strips comment marks first, then the label, then the blanks after it: "; Title: Foo" becomes
// "Title: Foo", then " Foo", then "Foo". The result may be empty, and the caller then has to find
// a name.
std::string clean_title(std::string s) {
    std::size_t start = s.find_first_not_of(" ;'");
    // With nothing but marks in the line `start` is npos, and substr would throw for it.
    s = start == std::string::npos ? std::string() : s.substr(start);
    if (s.rfind("Title:", 0) == 0) s = s.substr(6);
    start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

// Zero takes the plural form: "0 crates".
std::string counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        // Where char is signed, a byte from 0x80 up is negative and would index `hex` below its
        // start. The cast keeps both halves within 0 to 15: a line end, 0x0a, comes out as "\x0a".
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7f) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string LevelError::text() const {
    std::string out = "level '" + printable(title) + "'";
    if (line > 0) out += ", line " + std::to_string(line);
    return out + ": " + printable(message);
}

std::vector<TextLevel> parse_collection(std::string_view text, std::vector<LevelError>& errors) {
    static constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
    std::vector<std::string> lines;
    // The test is <= so that the text after the last line end is taken as a line too, even when it
    // is empty. The loop ends because `at` then becomes size + 1.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(trim_right(text.substr(at, end - at)));
        at = end + 1;
    }
    std::vector<TextLevel> levels;
    int number = 0;             // of the last level, kept or refused
    std::string pending_title;  // a title standing alone before its level
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        // A block is a run of lines without an empty one, and yields at most one level.
        std::size_t block_end = i;
        while (block_end < lines.size() && !lines[block_end].empty()) ++block_end;
        // The board runs from the first line of the notation alone to the last;
        // lines outside it are text, whatever they begin with.
        std::size_t board_first = block_end, board_last = block_end;
        // In a block of "#1 Eine Kiste", "#####", "#@$.#", "#####" the first line is not pure, so
        // the board starts at the second and the first stays free to be the title.
        for (std::size_t k = i; k < block_end; ++k)
            if (pure_board(lines[k])) {
                if (board_first == block_end) board_first = k;
                board_last = k;
            }
        std::vector<std::string> before, after;
        TextLevel level;
        std::optional<LevelError> bad;
        bool board_done = false;
        for (std::size_t k = i; k < block_end; ++k) {
            const std::string& line = lines[k];
            const int line_number = static_cast<int>(k) + 1;
            const bool inside = k >= board_first && k <= board_last;
            if (inside && looks_like_board(line) && !board_done) {
                // The first row sits at board_first. validate later adds row offsets to this line,
                // which works because a kept level has its rows on consecutive lines.
                if (level.rows.empty()) level.line = line_number;
                std::string row;
                for (std::size_t col = 0; col < line.size(); ++col) {
                    char ch = line[col];
                    if (!is_board_char(ch)) {
                        // The first fault of a level is the one reported; later ones do not
                        // replace it.
                        if (!bad)
                            bad = LevelError{
                                "", line_number,
                                "unknown character '" + std::string(1, ch) + "' in column " + std::to_string(col + 1)};
                        // Floor takes the place of the bad character, so the columns behind it
                        // keep their positions while the rest of the block is read.
                        ch = ' ';
                    }
                    row += (ch == '-' || ch == '_') ? ' ' : ch;
                }
                level.rows.push_back(trim_right(row));
            } else if (level.rows.empty()) {
                before.push_back(line);
            } else {
                // Text ends the board. Since board_last is itself a row, text between rows is sure
                // to be followed by another board line, which the next test turns into an error.
                board_done = true;
                if (inside && looks_like_board(line) && !bad)
                    bad = LevelError{"", line_number, "text inside the level"};
                after.push_back(line);
            }
        }
        if (level.rows.empty()) {
            // The title waits for the next block that has a board. A further block of text before
            // that replaces it.
            if (!before.empty()) pending_title = clean_title(before.front());
        } else {
            // Counted before it is known whether the level is kept, so a refused one uses up its
            // number.
            level.number = ++number;
            if (!before.empty())
                level.title = clean_title(before.front());
            else if (!pending_title.empty())
                level.title = pending_title;
            else if (!after.empty())
                level.title = clean_title(after.front());
            // Reached also when a title line held nothing but marks and clean_title left nothing
            // of it.
            if (level.title.empty()) level.title = "Level " + std::to_string(level.number);
            pending_title.clear();
            if (bad) {
                // Title and number are filled in here because the title may come from a line below
                // the one at fault.
                bad->title = level.title;
                bad->number = level.number;
                errors.push_back(*bad);
            } else {
                levels.push_back(std::move(level));
            }
        }
        i = block_end;
    }
    return levels;
}

// Only ' ' counts as floor here, so '-' and '_' must have been replaced before, as
// parse_collection does. A row "  ###" gives first 2 and last 4, a width of 3.
Extent extent_of(const TextLevel& level) {
    int left = 1 << 20, right = -1, top = -1, bottom = -1;
    for (int r = 0; r < static_cast<int>(level.rows.size()); ++r) {
        const std::string& row = level.rows[r];
        std::size_t first = row.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        std::size_t last = row.find_last_not_of(' ');
        left = std::min(left, static_cast<int>(first));
        right = std::max(right, static_cast<int>(last));
        if (top < 0) top = r;
        bottom = r;
    }
    // No row held anything but floor. The zero height is what validate tests for an empty level,
    // and it makes normalised return no rows.
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// One character can count several times: '*' is a crate, a stored crate and a target, and '+' is a
// player and a target.
Census census_of(const TextLevel& level) {
    Census c;
    for (const std::string& row : level.rows) {
        for (char ch : row) {
            if (ch == '@' || ch == '+') ++c.players;
            if (ch == '$' || ch == '*') ++c.crates;
            if (ch == '*') ++c.stored;
            if (ch == '.' || ch == '*' || ch == '+') ++c.targets;
        }
    }
    return c;
}

// Stops at the first fault. The size is checked before the flood, which relies on the extent, and
// the player count before it too, since the flood starts from the one player found.
std::optional<LevelError> validate(const TextLevel& level) {
    auto error = [&](int row, std::string message) {
        // Row r of the level stands r lines below its first row. A level without a source line
        // keeps 0, which LevelError::text leaves out.
        return LevelError{level.title, level.line > 0 ? level.line + row : 0, std::move(message), level.number};
    };
    const Extent e = extent_of(level);
    if (e.height == 0) return error(0, "empty level");
    if (e.width > area_columns) {
        int widest = 0;
        for (int r = 0; r < static_cast<int>(level.rows.size()); ++r)
            if (level.rows[r].size() > level.rows[widest].size()) widest = r;
        return error(widest,
                     std::to_string(e.width) + " columns wide, the playing area has " + std::to_string(area_columns));
    }
    // The row reported is the first that no longer fits: with 16 rows in the area and the top at
    // 0, index 16, the seventeenth.
    if (e.height > area_rows)
        return error(e.top + area_rows,
                     std::to_string(e.height) + " rows high, the playing area has " + std::to_string(area_rows));
    int players = 0, pr = 0, pc = 0;
    for (int r = 0; r < static_cast<int>(level.rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(level.rows[r].size()); ++c) {
            char ch = level.rows[r][c];
            if (ch != '@' && ch != '+') continue;
            if (++players == 2) return error(r, "a second player in column " + std::to_string(c + 1));
            pr = r;
            pc = c;
        }
    }
    if (players == 0) return error(0, "no player");
    const Census n = census_of(level);
    if (n.crates != n.targets)
        return error(
            0, counted(n.crates, "crate", "crates") + " but " + counted(n.targets, "storage place", "storage places"));
    // A level without crates and storage places is refused here as well, as 0 equals 0.
    if (n.crates == n.stored) return error(0, "no crate left to push onto a storage place");
    // The player's room, flooded through everything but walls, must not reach the margin.
    const int h = e.height + 2, w = e.width + 2;
    // The grid holds the extent plus a margin of one floor square on every side. The margin gives
    // an escaping flood somewhere to arrive.
    std::vector<char> grid(static_cast<std::size_t>(h * w), ' ');
    for (int r = 0; r < e.height; ++r) {
        const std::string& row = level.rows[e.top + r];
        for (int c = 0; c < e.width; ++c) {
            std::size_t at = static_cast<std::size_t>(e.left + c);
            // Rows may end before the right edge of the extent, as trailing floor is cut; what is
            // missing reads as floor.
            grid[(r + 1) * w + c + 1] = at < row.size() ? row[at] : ' ';
        }
    }
    std::vector<int> stack{(pr - e.top + 1) * w + (pc - e.left + 1)};
    std::vector<bool> seen(grid.size(), false);
    seen[stack.back()] = true;
    while (!stack.empty()) {
        int at = stack.back();
        stack.pop_back();
        int r = at / w, c = at % w;
        // This test must come before the neighbours are computed: from a margin square `at - w` or
        // `at + 1` could leave the grid or wrap to another row.
        if (r == 0 || c == 0 || r == h - 1 || c == w - 1)
            return error(std::clamp(r - 1, 0, e.height - 1) + e.top, "the walls do not close the player in");
        // Margin rows are no rows of the level, so the clamp moves them to the nearest real one.
        for (int next : {at - w, at + w, at - 1, at + 1}) {
            if (seen[next] || grid[next] == '#') continue;
            seen[next] = true;
            stack.push_back(next);
        }
    }
    return std::nullopt;
}

LevelRecord encode_level(const TextLevel& level) {
    // Only floor lies outside the extent, so the whole text is placed shifted
    // to put the extent in the middle.
    const Extent e = extent_of(level);
    // An extent 5 wide and 3 high in the 19 x 16 area gets 7 columns on its left and 6 rows above
    // it. The odd row left over goes below.
    return encode_rows(level.rows, (area_columns - e.width) / 2 - e.left, (area_rows - e.height) / 2 - e.top);
}

LevelRecord encode_rows(const std::vector<std::string>& rows, int left, int top) {
    Board b{};
    // Playing columns and rows count from 1, so 0, 0 remains when no player was placed.
    int start_column = 0, start_row = 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const std::string& row = rows[r];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            const char ch = row[c];
            const int column = left + c + 1, board_row = top + r + 1;
            if (column < 1 || column > area_columns || board_row < 1 || board_row > area_rows) continue;
            CellCode code = Floor;
            switch (ch) {
            case '#': code = Wall; break;
            case '$': code = Crate; break;
            case '.': code = Target; break;
            case '*': code = CrateOnTarget; break;
            // Falls through because '+' is both a target and the start. A plain '@' leaves the
            // square as floor, since the player is kept apart from the cells.
            case '+': code = Target; [[fallthrough]];
            case '@':
                start_column = column;
                start_row = board_row;
                break;
            default: break;
            }
            b.at(column, board_row) = code;
        }
    }
    return encode_cells(b, start_column, start_row);
}

TextLevel decode_record(const LevelRecord& record, std::string title) {
    Board b{};
    std::int8_t start_column = 0, start_row = 0;
    const bool has_start = decode_cells(record, b, start_column, start_row, level_codes);
    TextLevel level;
    level.title = std::move(title);
    for (int r = 1; r <= area_rows; ++r) {
        std::string row;
        for (int c = 1; c <= area_columns; ++c) {
            // The cell code is the index, so the order of these characters must follow the values
            // of the codes.
            static constexpr char glyphs[] = {' ', '.', '$', '*', '#'};
            char ch = glyphs[b.at(c, r)];
            // The start has no cell code and is drawn over the square: a target becomes '+',
            // anything else '@'.
            if (has_start && c == start_column && r == start_row) ch = ch == '.' ? '+' : '@';
            row += ch;
        }
        level.rows.push_back(row);
    }
    return normalised(level);
}

TextLevel normalised(const TextLevel& level) {
    const Extent e = extent_of(level);
    TextLevel out;
    out.title = level.title;
    out.number = level.number;
    // Rows cut from the top move the first row down in the source, so the line moves with them and
    // errors still point to the right place.
    out.line = level.line > 0 ? level.line + e.top : 0;
    for (int r = e.top; r < e.top + e.height; ++r) {
        const std::string& row = level.rows[r];
        // A row that ends left of the extent becomes empty; the test keeps substr from being
        // called beyond its end.
        out.rows.push_back(trim_right(static_cast<std::size_t>(e.left) < row.size() ? row.substr(e.left) : ""));
    }
    return out;
}

std::string format_level(const TextLevel& level) {
    std::string out = level.title + "\n";
    for (const std::string& row : level.rows) out += trim_right(row) + "\n";
    return out;
}

std::string format_collection(const std::vector<TextLevel>& levels) {
    std::string out;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The blank line goes between levels, not after the last one. Without it parse_collection
        // would see two levels as one block.
        if (i > 0) out += "\n";
        out += format_level(levels[i]);
    }
    return out;
}

}  // namespace trulen::levels
