/*
 * Plays wave files through a replaceable player, by default one built on QSoundEffect that holds
 * one sound at a time. The free functions choose the file and the mode, then hand both to
 * Current_sound_player. Starting a sound first stops the one before it, and a waiting call runs a
 * local event loop until its sound ends, fails, is replaced or exceeds its time limit.
 * Wave_duration_ms both rejects files that cannot be played and supplies that limit.
 */
#include "core/sounds.h"

#include <QAudioDevice>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include "core/general_prefs.h"
#include "core/utils.h"
#include "platform/program_folder.h"

namespace {

// A sound that should have ended long ago (a stalled audio device) no longer holds up a waiting caller.
constexpr qint64 kWait_margin_ms = 2000;

class Qt_sound_player : public Sound_player {
public:
    void play(const QString& path, Sound_mode mode) override {
        // Comes before the checks, so the previous sound ends even when the new one cannot be
        // played.
        stop();
        // Without an audio device the program runs on silently; QSoundEffect would report "playing" forever.
        if (QMediaDevices::audioOutputs().isEmpty()) return;
        const qint64 duration = Wave_duration_ms(path);
        if (duration < 0) return;

        auto* effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(path));
        effect->setLoopCount(mode == Sound_mode::loop ? QSoundEffect::Infinite : 1);
        current_ = effect;
        effect->play();
        if (mode != Sound_mode::wait) return;

        // Other windows keep working while we wait; any of them may replace or stop this sound meanwhile.
        QPointer<QSoundEffect> watched(effect);
        QEventLoop loop;
        auto finished = [&] {
            // A later play or stop changes current_, which ends this wait although the loop
            // belongs to an earlier call.
            if (!watched || watched != current_ || watched->status() == QSoundEffect::Error || !watched->isPlaying())
                loop.quit();
        };
        QObject::connect(effect, &QSoundEffect::playingChanged, &loop, finished);
        QObject::connect(effect, &QSoundEffect::statusChanged, &loop, finished);
        QObject::connect(effect, &QObject::destroyed, &loop, &QEventLoop::quit);
        // The limit counts from here: a sound of 3000 ms is waited for at most 5000 ms.
        QTimer::singleShot(duration + kWait_margin_ms, &loop, &QEventLoop::quit);
        // An effect that has already failed or ended might send no further signal, and the loop
        // would then run until the time limit.
        if (watched->status() == QSoundEffect::Error || !watched->isPlaying()) return;
        loop.exec();
    }

    void stop() override {
        if (!current_) return;
        QSoundEffect* old = current_;
        // Cleared before old->stop(), so a waiting call woken by the signal already finds its
        // sound replaced.
        current_ = nullptr;
        old->stop();
        // Deletion is left to the event loop because this can run while a signal of the same
        // effect is being handled.
        old->deleteLater();
    }

private:
    // The current effect, kept after it has ended until the next play or stop; it turns null by
    // itself if the effect is destroyed.
    QPointer<QSoundEffect> current_;
};

Sound_player* g_player = nullptr;

Sound_player& Qt_player() {
    // Never destroyed: it may hold sound effects that must not outlive the application object.
    static auto* player = new Qt_sound_player;
    return *player;
}

}  // namespace

void Set_sound_player(Sound_player* player) {
    // The player is not owned here and must outlive its use; null brings back the default one.
    g_player = player;
}

Sound_player& Current_sound_player() {
    return g_player ? *g_player : Qt_player();
}

void Play_sound(const QString& path, bool wait) {
    if (path.isEmpty() || !GLB_sounds_on) return;
    const Sound_mode mode = wait ? Sound_mode::wait : Sound_mode::async;
    if (Path_exist(path)) {
        Current_sound_player().play(path, mode);
    } else {
        // A missing file is replaced by the default sound, and nothing is played when that is
        // missing too.
        const QString fallback = Program_file("default.wav");
        if (!Path_exist(fallback)) return;
        Current_sound_player().play(fallback, mode);
    }
    g_program.GLB_sound_playing = false;
}

void Stop_sound() {
    // Playing the silent file replaces the running sound and waits for its end; without that file
    // the player is stopped directly.
    const QString silence = Program_file("silence.wav");
    if (Path_exist(silence))
        Current_sound_player().play(silence, Sound_mode::wait);
    else
        Current_sound_player().stop();
    g_program.GLB_sound_playing = false;
}

void Play_looping_sound(const QString& path) {
    // Leaves GLB_sound_playing as it is, unlike the other functions that start or stop a sound.
    Current_sound_player().play(path, Sound_mode::loop);
}

void Play_sound_once(const QString& path) {
    Current_sound_player().play(path, Sound_mode::async);
    g_program.GLB_sound_playing = false;
}

// Walks the RIFF chunks up to "data" and returns -1 for a file that is unreadable, cut short or in
// another format.
qint64 Wave_duration_ms(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray riff = f.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") return -1;
    quint32 byte_rate = 0;
    quint16 format = 0;
    while (!f.atEnd()) {
        const QByteArray head = f.read(8);
        if (head.size() != 8) return -1;
        const QByteArray id = head.left(4);
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + 4);
        if (id == "fmt ") {
            const QByteArray fmt = f.read(size);
            if (fmt.size() < 16) return -1;
            format = qFromLittleEndian<quint16>(fmt.constData());
            byte_rate = qFromLittleEndian<quint32>(fmt.constData() + 8);
            // Chunks are padded to an even length, so a size of 17 is followed by one filler byte.
            if (size % 2 && !f.skip(1)) return -1;
        } else if (id == "data") {
            // 1: PCM, 3: IEEE float, 0xFFFE: extensible; the ones the wave decoder reads.
            if (byte_rate == 0 || (format != 1 && format != 3 && format != 0xFFFE)) return -1;
            // Widened before multiplying, as 32 bits would overflow beyond about 4.29 million
            // bytes; 176400 bytes at 88200 per second give 2000 ms.
            return static_cast<qint64>(size) * 1000 / byte_rate;
        } else if (f.skip(size + (size % 2)) != static_cast<qint64>(size + (size % 2))) {
            return -1;
        }
    }
    return -1;
}
