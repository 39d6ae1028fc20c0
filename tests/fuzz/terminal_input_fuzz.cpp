// The terminal device's key buffering over arbitrary bytes, cut into writes
// as the input says: the keys taken must be the keys the decoder gives for
// the whole stream, whatever the cuts, the bursts and the pauses.
//
// The input is a list of writes, each a header byte and a length byte, then
// that many bytes of the stream. The header's low two bits choose the pause
// after the write, the next three how many keys the game takes meanwhile, and
// the top three how often the bytes are repeated, for bursts of up to 64 KiB.
// A stream with bytes of the upper half is also read as from a Latin-1 terminal.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/charset.h"
#include "fuzz_check.h"
#include "terminal_input.h"

namespace {

using trulen::testing::InputChunk;

constexpr std::size_t burst_limit = 64 * 1024;
constexpr std::size_t stream_limit = 4 * burst_limit;

std::vector<InputChunk> chunks_from(const std::uint8_t* data, std::size_t size) {
    static constexpr int pauses[] = {0, 10, 40, 150};
    static constexpr std::size_t takes[] = {0, 0, 1, 3, 16, 300, 1000, static_cast<std::size_t>(-1)};
    static constexpr std::size_t repeats[] = {1, 1, 1, 2, 8, 64, 512, 4096};
    std::vector<InputChunk> chunks;
    std::size_t total = 0;
    std::size_t at = 0;
    while (at < size && total < stream_limit) {
        std::uint8_t header = data[at++];
        std::size_t length = at < size ? data[at++] : 0;
        length = std::min(length, size - at);
        std::string piece(reinterpret_cast<const char*>(data + at), length);
        at += length;
        InputChunk chunk;
        chunk.pause_ms = pauses[header & 3];
        chunk.take = takes[(header >> 2) & 7];
        for (std::size_t i = 0; i < repeats[header >> 5] && chunk.bytes.size() + piece.size() <= burst_limit; ++i)
            chunk.bytes += piece;
        total += chunk.bytes.size();
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

void check_in(const std::vector<InputChunk>& chunks, const trulen::Charset& charset) {
    std::vector<trulen::Key> expected = trulen::testing::keys_decoded_whole(chunks, charset);
    trulen::testing::TerminalRun run = trulen::testing::keys_through_terminal(chunks, charset);
    FUZZ_CHECK(run.fault.empty(), "%s", run.fault.c_str());
    std::size_t first = 0;
    while (first < run.keys.size() && first < expected.size() && run.keys[first] == expected[first]) ++first;
    FUZZ_CHECK(run.keys == expected, "%zu keys taken, %zu expected, parting at key %zu%s", run.keys.size(),
               expected.size(), first, charset.utf8 ? "" : " (Latin-1)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<InputChunk> chunks = chunks_from(data, size);
    check_in(chunks, trulen::Charset{});
    // Bytes of the upper half are read otherwise by a single-byte terminal.
    static const trulen::Charset latin1 = trulen::charset_for("ISO-8859-1");
    bool upper_half = std::any_of(chunks.begin(), chunks.end(), [](const InputChunk& chunk) {
        return std::any_of(chunk.bytes.begin(), chunk.bytes.end(),
                           [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    });
    if (upper_half) check_in(chunks, latin1);
    return 0;
}
