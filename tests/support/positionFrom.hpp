#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/position.hpp"
#include "support/capture.hpp"

// The position an SFEN text describes.  A refused text fails the calling test,
// shows the engine's complaint, and leaves the start position to go on with.
inline Position positionFrom(const std::string& sfen) {
    Position pos;
    bool ok = false;
    const std::string complaint = captureStdout([&] {
        pos.set(DefaultStartPositionSFEN, nullptr);
        ok = pos.set(sfen, nullptr);
    });
    EXPECT_TRUE(ok) << sfen << "\n" << complaint;
    return pos;
}
