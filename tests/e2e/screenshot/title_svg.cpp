// trulen-title-svg OUT.svg: the title picture of the running game, as the
// pseudo-terminal of the end-to-end tests shows it, drawn cell for cell as an
// SVG (scripts/make-media.sh turns it into the screenshot of the AppStream
// metadata). The game runs in data/ of the source tree on a terminal of the
// picture's own size, and is ended once the picture is complete.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>

#include "pty_session.h"

namespace {

constexpr int columns = 40;
constexpr int rows = 25;
constexpr int cell_width = 12;
constexpr int cell_height = 24;
constexpr char32_t wall = U'\u2593';  // the dark shade the game draws its walls with

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// A light grey on black as a text-mode screen shows it; the walls as the
// dark shade's dot pattern, drawn here rather than left to a font.
std::string svg_of(const trulen::e2e::PtySession& session) {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(columns * cell_width) +
           "\" height=\"" + std::to_string(rows * cell_height) + "\">\n";
    out +=
        "<defs><pattern id=\"shade\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
        "<rect width=\"4\" height=\"4\" fill=\"#a8a8a8\"/><rect width=\"1\" height=\"1\" fill=\"#000\"/>"
        "<rect x=\"2\" y=\"2\" width=\"1\" height=\"1\" fill=\"#000\"/></pattern></defs>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#000\"/>\n";
    out += "<g font-family=\"DejaVu Sans Mono, monospace\" font-size=\"20\" fill=\"#c8c8c8\">\n";
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            char32_t c = session.cell(column, row);
            int x = (column - 1) * cell_width;
            int y = (row - 1) * cell_height;
            if (c == wall) {
                out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       std::to_string(cell_width) + "\" height=\"" + std::to_string(cell_height) +
                       "\" fill=\"url(#shade)\"/>\n";
                continue;
            }
            if (c == U' ') continue;
            std::string glyph;
            switch (c) {
            case U'&': glyph = "&amp;"; break;
            case U'<': glyph = "&lt;"; break;
            case U'>': glyph = "&gt;"; break;
            default: append_utf8(glyph, c);
            }
            out += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 18) + "\">" + glyph + "</text>\n";
        }
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: trulen-title-svg OUT.svg\n", stderr);
        return 2;
    }
    try {
        trulen::e2e::SessionOptions options;
        options.working_folder = TRULEN_SOURCE_DIR "/data";
        options.columns = columns;
        options.rows = rows;
        trulen::e2e::PtySession session(options);
        // The last line of the picture is drawn last.
        if (!session.wait_for_text("geprueft und geloest haben.")) {
            std::fprintf(stderr, "trulen-title-svg: the title picture did not show:\n%s\n", session.dump().c_str());
            return 1;
        }
        std::string svg = svg_of(session);
        session.signal(SIGTERM);
        std::FILE* file = std::fopen(argv[1], "wb");
        if (file == nullptr || std::fwrite(svg.data(), 1, svg.size(), file) != svg.size() || std::fclose(file) != 0) {
            std::perror(argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trulen-title-svg: %s\n", e.what());
        return 1;
    }
    return 0;
}
