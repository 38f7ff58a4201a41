#pragma once

#include <QString>

#include "core/program_state.h"

enum class Sound_mode {
    wait,   // returns when the sound has ended
    async,  // returns at once
    loop,   // returns at once and repeats until replaced or stopped
};

// Plays wave files; a new sound always replaces the one playing. Tests install a recording player.
class Sound_player {
public:
    virtual ~Sound_player() = default;
    virtual void play(const QString& path, Sound_mode mode) = 0;
    // Ends whatever plays.
    virtual void stop() = 0;
};

// Installs a player (nullptr restores the Qt Multimedia one); the caller keeps ownership.
void Set_sound_player(Sound_player* player);
Sound_player& Current_sound_player();

// Plays path, or the program folder's "default.wav" when path names no file; silent while GLB_sounds_on is off.
void Play_sound(const QString& path, bool wait);
// Ends any sound, sounds switched off or not, and clears GLB_sound_playing.
void Stop_sound();
// The looping sound of a ".wav" item; plays whatever GLB_sounds_on says. The caller sets GLB_sound_playing.
void Play_looping_sound(const QString& path);
// Plays path once in the background, whatever GLB_sounds_on says. It takes the place of a looping sound, which Esc
// then has no need to stop: GLB_sound_playing is cleared.
void Play_sound_once(const QString& path);

// Length of a PCM wave file in milliseconds, or -1 when the file is no readable wave file.
qint64 Wave_duration_ms(const QString& path);
