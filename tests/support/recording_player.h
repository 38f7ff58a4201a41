#pragma once

#include <QStringList>
#include <vector>

#include "core/sounds.h"

// Records what would have been played instead of playing it.
struct Recording_player : Sound_player {
    QStringList played;
    std::vector<Sound_mode> modes;
    Recording_player() { Set_sound_player(this); }
    ~Recording_player() override { Set_sound_player(nullptr); }
    void play(const QString& path, Sound_mode mode) override {
        played << path;
        modes.push_back(mode);
    }
    void stop() override {}
};
