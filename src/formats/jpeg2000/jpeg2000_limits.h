// What the JPEG 2000 reader lets OpenJPEG decode, judged after OpenJPEG has
// read the main header and before it reads any tile: no high-throughput
// code-blocks (OpenJPEG 2.5's decoder for them asserts on damaged data),
// and no tile whose precincts, code-blocks and tag trees, or whose walk of
// packets, go beyond what a read may spend.
#pragma once

#include <openjpeg.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// Most bytes OpenJPEG may spend on the precinct, code-block and tag-tree
// structures and the packet-inclusion table of one tile; it keeps one
// tile's at a time. Real streams take well under a megabyte.
constexpr uint64_t kMaxTileStructureBytes = uint64_t{512} << 20;

// Most such bytes over all tiles of a stream: OpenJPEG lays them out anew
// for each tile, and that work is bounded too.
constexpr uint64_t kMaxStreamStructureBytes = uint64_t{1} << 30;

// Most packet steps OpenJPEG may take over all tiles of a stream: layers x
// precincts of every resolution and component, plus the position steps of
// the position-driven progressions, once per progression (each POC entry
// adds one). Real streams take a few thousand; OpenJPEG takes about 50 ns
// a step.
constexpr uint64_t kMaxPacketSteps = uint64_t{1} << 24;

// Calls note(marker, at, bytes) for each main-header segment of the raw
// code stream data[0..size) (at: offset of its marker; bytes: marker
// included) as OpenJPEG's reader takes them: after SOC, segment after
// segment by their lengths, and after an unknown marker the first marker
// it knows among the 16-bit words that follow. Stops at SOT, at a fault,
// or when note returns false.
void ForEachMainHeaderSegment(const uint8_t* data, size_t size,
                              const std::function<bool(uint32_t marker, size_t at, size_t bytes)>& note);

enum class StreamVerdict { kDecodable, kHighThroughput, kTooLarge };

// Judges the raw code stream data[0..size) whose main header codec has read
// into header (opj_read_header). High throughput: the Rsiz bit, a CAP
// segment or the code-block style of any component, in the main header as
// OpenJPEG parsed it, or in any tile-part header OpenJPEG can reach: a
// tile-part header starts at an SOT marker and runs, segment by segment by
// their lengths, to SOD, so every FF 90 of the stream is followed that way.
// Too large: a tile over kMaxTileStructureBytes, or the stream over
// kMaxStreamStructureBytes or kMaxPacketSteps, with the widest of the
// coding styles found in it (more than 16 distinct ones are refused).
[[nodiscard]] StreamVerdict JudgeCodeStream(opj_codec_t* codec, const opj_image_t& header, const uint8_t* data,
                                            size_t size);
