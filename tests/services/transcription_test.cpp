// A clip's sound exported by FFmpeg, checked, sent to a server of the test's
// own and published step by step; its file never outlives the run.
#include "services/backend/backend_client.h"
#include "services/transcription/transcription.h"

#include "platform/files/private_folder.h"
#include "support/media/test_clips.h"
#include "support/net/loopback_http_server.h"
#include "support/quiet_period.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

using State = Transcription::State;

// What ffprobe reads of an audio file: each stream's codec and the length.
struct Probe {
    // Both lists grow together, one entry per stream, so the same index means the same stream.
    QStringList codecTypes;
    QStringList codecs;
    double seconds = 0;
};

// Gives nullopt when ffprobe cannot be started, takes longer than 30 seconds or exits with an
// error. A file it can read but that lacks a duration gives 0 seconds instead.
std::optional<Probe> probe(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=codec_type,codec_name:format=duration"),
                                              QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    Probe result;
    for (const QJsonValue stream : root.value("streams").toArray()) {
        result.codecTypes << stream.toObject().value("codec_type").toString();
        result.codecs << stream.toObject().value("codec_name").toString();
    }
    result.seconds = root.value("format").toObject().value("duration").toString().toDouble();
    return result;
}

// The audio file inside a recorded transcription request.
QByteArray uploadedAudio(const RecordedRequest& request) {
    // The file's bytes start right after this part header and end before the line break that leads
    // the next boundary. The header is 27 bytes long, so if it is found at 200 and the boundary at
    // 1227, the result is the 1000 bytes from 227 on. If either mark is missing the result is
    // empty, which callers see as a file of size 0.
    const QByteArray head = "content-type: audio/m4a\r\n\r\n";
    const qsizetype start = request.body.indexOf(head);
    const qsizetype end = request.body.indexOf("\r\n--tamsel-", start);
    if (start < 0 || end < 0) return {};
    return request.body.mid(start + head.size(), end - start - head.size());
}

// Each test runs a real Transcription, from export to reply, against the loopback server. The
// states list records what the current one has announced since make(), and TearDown adds the
// checks on the folder to every test here.
class TranscriptionRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
        make();
    }

    void TearDown() override {
        // The transcription goes first, so that a run still under way is abandoned and its file
        // can disappear. The wait allows for an export that removes its file only when it ends.
        transcription.reset();
        // After every case: the folder private, and no sound file left.
        EXPECT_TRUE(spinUntil([&] { return audioFiles().isEmpty(); })) << audioFiles().join(' ').toStdString();
        // The folder is missing when nothing was exported, as in the photo test; then there are no
        // permissions to check.
        if (QFileInfo::exists(folder)) {
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
            // The mask keeps the set-user, set-group and sticky bits as well, so the mode must be
            // exactly 0700 and not merely closed to others.
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
    }

    // Replaces the transcription and empties the record of states, so a test can start afresh
    // within its body. The old one is destroyed before the new one is built. The default limit is
    // 25 MiB: 25 * 1024 * 1024 = 26,214,400 bytes.
    void make(qint64 limit = 26'214'400) {
        transcription.reset();
        transcription = std::make_unique<Transcription>(client, Transcription::Options{limit, folder});
        states.clear();
        // The transcription is also the context object, so the connection goes with it and the
        // next make() does not leave a second recorder behind.
        QObject::connect(transcription.get(), &Transcription::stateChanged, transcription.get(),
                         [this](const State& state) { states.append(state); });
    }

    // Uses EXPECT and not ASSERT because a fatal assertion needs a function that returns void. The
    // path is returned even if the clip could not be made.
    static QString clip(const QString& name, TestClips::Plan plan) {
        const QString path = QDir::home().filePath(name);
        EXPECT_TRUE(TestClips::make(path, plan)) << name.toStdString();
        return path;
    }
    // Two seconds of mono sound with clicks at 0.5 and 1.5 seconds, which the upload test looks
    // for again. The codec picks the file name, so the AAC and PCM clips can stand side by side.
    static QString toneClip(TestClips::Plan::SoundCodec codec = TestClips::Plan::SoundCodec::aac) {
        TestClips::Plan plan;
        plan.seconds = 2;
        plan.audioChannels = 1;
        plan.soundCodec = codec;
        plan.clicks = {0.5, 1.5};
        return clip(codec == TestClips::Plan::SoundCodec::aac ? QStringLiteral("tone.mov") : QStringLiteral("pcm.mov"),
                    plan);
    }
    static GalleryItem video(const QString& path) { return {path, {}, true, QFileInfo(path).size()}; }

    // The Hidden and System filters widen the listing, so that a leftover of an odd kind, such as
    // a broken link, is counted too. A folder that does not exist gives an empty list.
    QStringList audioFiles() const {
        return QDir(folder).entryList({QStringLiteral("tamsel-audio-*")}, QDir::Files | QDir::Hidden | QDir::System);
    }

    // Transcribes and waits for the run's end.
    State transcribe(const GalleryItem& item) {
        // The wait also ends on a final state left by an earlier run, so call reset() or make()
        // between two runs on the same fixture. After a timeout the current state is still
        // returned, and the caller's comparison shows where the run stopped.
        transcription->transcribe(item);
        EXPECT_TRUE(spinUntil([&] { return finalState(); }, std::chrono::seconds(60)));
        return transcription->state();
    }
    bool finalState() const {
        const State::Kind kind = transcription->state().kind();
        return kind == State::Kind::done || kind == State::Kind::failed;
    }

    LoopbackHttpServer server;
    BackendClient client;
    // Only the path is set here. The folder is left for the export to create, which lets the photo
    // test prove that no export began.
    const QString folder = QDir::homePath() + QStringLiteral("/run/Tamsel");
    std::unique_ptr<Transcription> transcription;
    QList<State> states;
};

// The clip's sound goes to the server as one AAC track of its length with
// its sound in place, whether the clip's track is copied (AAC) or encoded
// (other sound); the reply comes back trimmed.
TEST_F(TranscriptionRun, AClipsSoundIsSentAsAacInPlaceAndTheReplyTrimmed) {
    using Codec = TestClips::Plan::SoundCodec;
    const struct {
        Codec codec;
        const char* name;
        QByteArray reply;
        QString transcript;
    } cases[] = {
        {Codec::aac, "aac", R"({"text":" hello \n"})", QStringLiteral("hello")},
        {Codec::pcm, "pcm", R"({"text":"pcm"})", QStringLiteral("pcm")},
    };
    // Only the checks on the uploaded file need ffprobe. Without it the states, transcripts and
    // request counts are still checked for both codecs, and the test reports itself as skipped at
    // the end.
    const bool canProbe = !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Clears the states, since the list below is compared as a whole. The server is shared by
        // the rows, so its requests are counted from a fresh starting value.
        make();
        const qsizetype requestsBefore = server.requestCount();
        server.enqueue(ScriptedReply::json(row.reply));
        EXPECT_EQ(transcribe(video(toneClip(row.codec))), State::done(row.transcript));
        EXPECT_EQ(states, (QList<State>{State::extracting(), State::uploading(), State::done(row.transcript)}))
            << "each step announced once";

        ASSERT_EQ(server.requestCount(), requestsBefore + 1);
        const QString uploaded = QDir::home().filePath(QStringLiteral("uploaded-%1.m4a").arg(row.name));
        QFile file(uploaded);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The upload is written back to disk because ffprobe and the click finder take a path.
        // Closing the file flushes it before they read.
        file.write(uploadedAudio(server.requests().last()));
        file.close();
        if (!canProbe) continue;
        const auto read = probe(uploaded);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->codecTypes, QStringList{"audio"}) << "one sound track, no picture";
        EXPECT_EQ(read->codecs, QStringList{"aac"});
        // AAC is stored in whole frames, so the length may differ a little from the 2 seconds of
        // the clip.
        EXPECT_NEAR(read->seconds, 2.0, 0.1);
        // Where the clicks are says the sound kept its place.
        const std::vector<double> clicks = TestClips::clickTimes(uploaded);
        // Must be fatal, as the next lines index the list. A tolerance of 0.03 seconds would
        // reveal sound shifted by more than 30 milliseconds.
        ASSERT_EQ(clicks.size(), 2u);
        EXPECT_NEAR(clicks[0], 0.5, 0.03);
        EXPECT_NEAR(clicks[1], 1.5, 0.03);
    }
    if (!canProbe) GTEST_SKIP() << "ffprobe is missing";
}

TEST_F(TranscriptionRun, APhotoHasNoSoundToTranscribe) {
    transcription->transcribe({QDir::home().filePath(QStringLiteral("shot.jpg")), {}, false, 10});
    // No wait is needed: the refusal comes within the call. It is also the only state announced,
    // so the run never passes through extracting.
    EXPECT_EQ(transcription->state(), State::failed(QStringLiteral("Only videos have sound to transcribe.")));
    EXPECT_EQ(states.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing exported";
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(TranscriptionRun, AVideoWithoutSoundIsLoggedOnce) {
    // The record has to exist before the run starts. The sheet's message stays general, while the
    // log names the cause; comparing the whole list also proves that it was written once.
    LogRecord log;
    TestClips::Plan silent;
    silent.audioChannels = 0;
    EXPECT_EQ(transcribe(video(clip(QStringLiteral("silent.mov"), silent))),
              State::failed(QStringLiteral("Could not read the clip's audio.")));
    EXPECT_EQ(log.of(QStringLiteral("com.renholt.tamsel.transcription")),
              QStringList{QStringLiteral("Extract failed: The file has no audio track.")});
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(TranscriptionRun, AnUnreadableClipFailsTheExportAndLeavesNothing) {
    const QString damaged = QDir::home().filePath(QStringLiteral("damaged.mov"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 equal bytes form no container that could be opened. The message is the same as for a
    // clip without sound, and TearDown checks that no file is left.
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_EQ(transcribe(video(damaged)), State::failed(QStringLiteral("Could not read the clip's audio.")));
    EXPECT_EQ(server.requestCount(), 0);
}

// The limit counts the exported file: one of exactly the limit is sent, one
// a byte over it is not.
TEST_F(TranscriptionRun, TheSizeLimitIsInclusive) {
    const QString tone = toneClip();
    // A default reply serves however many requests come, so the runs below need no queue of their
    // own.
    server.setDefaultReply(ScriptedReply::json(R"({"text":"ok"})"));
    ASSERT_EQ(transcribe(video(tone)), State::done(QStringLiteral("ok")));
    // The limit is measured, not assumed: the size of the first upload becomes the limit of the
    // next run. This relies on the same clip exporting to the same number of bytes each time. For
    // an export of 9000 bytes, a limit of 9000 sends it and 8999 refuses it.
    const qint64 exported = uploadedAudio(server.requests().first()).size();
    ASSERT_GT(exported, 0);

    make(exported);
    EXPECT_EQ(transcribe(video(tone)), State::done(QStringLiteral("ok")));
    EXPECT_EQ(server.requestCount(), 2);

    make(exported - 1);
    EXPECT_EQ(transcribe(video(tone)), State::failed(QStringLiteral("This clip is too long to transcribe.")));
    // Extracting still comes first, because the size is known only after the export; uploading is
    // never announced.
    EXPECT_EQ(states, (QList<State>{State::extracting(),
                                    State::failed(QStringLiteral("This clip is too long to transcribe."))}));
    EXPECT_EQ(server.requestCount(), 2) << "no request";
}

TEST_F(TranscriptionRun, RepliesBecomeMessages) {
    const QString tone = toneClip();
    // The reply of exactly this many characters is accepted, and the one with an added x is
    // refused, so this limit is inclusive too. The log gives the count and not the words spoken.
    const QByteArray longest(Transcription::kMostTranscriptCharacters, 'w');
    struct Case {
        ScriptedReply reply;
        State state;
        QString logged;
    };
    const Case cases[] = {
        {ScriptedReply::json(R"({"text":"  \n "})"), State::failed(QStringLiteral("Nothing was said in this clip.")), {}},
        {ScriptedReply::json(R"({"text":" line one\nline two \n"})"), State::done(QStringLiteral("line one\nline two")), {}},
        {ScriptedReply::json("{}", 500), State::failed(QStringLiteral("Could not reach the transcription service.")),
         QStringLiteral("Transcribe failed: The server replied 500.")},
        // An outsized transcript never reaches the sheet.
        {ScriptedReply::json(R"({"text":")" + longest + R"("})"), State::done(QString::fromLatin1(longest)), {}},
        {ScriptedReply::json(R"({"text":")" + longest + R"(x"})"),
         State::failed(QStringLiteral("The transcript is too long to show.")),
         QStringLiteral("Transcribe failed: a transcript of %1 characters").arg(Transcription::kMostTranscriptCharacters + 1)},
    };
    for (const Case& c : cases) {
        // A new record for each row, so the lines of an earlier case do not count for this one. A
        // row without a logged text must leave the log empty.
        LogRecord log;
        server.enqueue(c.reply);
        EXPECT_EQ(transcribe(video(tone)), c.state) << c.reply.body.left(80).constData();
        const QStringList lines = log.of(QStringLiteral("com.renholt.tamsel.transcription"));
        EXPECT_EQ(lines, c.logged.isEmpty() ? QStringList{} : QStringList{c.logged});
        // Back to idle, or the next transcribe() could take this row's result for its own.
        transcription->reset();
    }
}

// A run held at the server is superseded: its late answer changes nothing,
// and its file still goes.
TEST_F(TranscriptionRun, AnEarlierRunsAnswerChangesNothing) {
    const QString tone = toneClip();
    ScriptedReply held = ScriptedReply::json(R"({"text":"A"})");
    held.hold = true;
    // Replies are handed out in the order they were queued: the first run gets the held A, the
    // second gets B.
    server.enqueue(held);
    server.enqueue(ScriptedReply::json(R"({"text":"B"})"));

    transcription->transcribe(video(tone));
    // The request arriving means that the export is done and its file is in use, which the two
    // checks below depend on.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(30)));
    EXPECT_EQ(transcription->state(), State::uploading());
    EXPECT_EQ(audioFiles().size(), 1) << "A's file is kept while A waits";
    transcription->reset();
    EXPECT_EQ(transcription->state(), State::idle());

    EXPECT_EQ(transcribe(video(tone)), State::done(QStringLiteral("B")));
    server.release();
    // The spy starts after B has been announced, so whatever it counts would come from A's late
    // answer.
    const QSignalSpy changes(transcription.get(), &Transcription::stateChanged);
    // The removal of A's file is the sign that its run has ended. Only then do the checks below
    // say something, as A's answer has had its chance by that time.
    EXPECT_TRUE(spinUntil([&] { return audioFiles().isEmpty(); }, std::chrono::seconds(20))) << "A's file is gone";
    EXPECT_EQ(transcription->state(), State::done(QStringLiteral("B")));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(TranscriptionRun, GoingMidRunRemovesTheFile) {
    const QString tone = toneClip();
    ScriptedReply held = ScriptedReply::json(R"({"text":"A"})");
    held.hold = true;
    server.enqueue(held);
    transcription->transcribe(video(tone));
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(30)));
    ASSERT_EQ(audioFiles().size(), 1);
    transcription.reset();
    // No event loop runs between the reset and this check, so the file must be removed during
    // destruction itself and not by a later event.
    EXPECT_TRUE(audioFiles().isEmpty()) << "the file goes with the model";
    server.release();
    // Gives the released answer time to arrive after its run is gone.
    waitProvingNothing(std::chrono::milliseconds(200));

    // Gone while still exporting: the export's file is removed when it ends,
    // which is before the next export (one at a time) begins.
    make();
    transcription->transcribe(video(tone));
    // Destroys the transcription straight after it was told to start, with no turn of the event
    // loop in between. B is queued only afterwards, for the run that follows.
    make();
    server.enqueue(ScriptedReply::json(R"({"text":"B"})"));
    EXPECT_EQ(transcribe(video(tone)), State::done(QStringLiteral("B")));
    EXPECT_TRUE(spinUntil([&] { return audioFiles().isEmpty(); }));
}

}  // namespace

// What a process killed mid-request left: its sound files go at the next
// start, and nothing else in the folder does.
TEST(TranscriptionLeftovers, TheSoundOfAnEarlierRunIsRemovedAtStart) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("Tamsel"));
    // The folder has to be private for anything to be removed; the test below shows that one open
    // to others is left alone.
    ASSERT_TRUE(PrivateFolder::make(folder));  // as the export makes it
    const QString left = folder + QStringLiteral("/tamsel-audio-0F8FAD5B-D9CB-469F-A165-70867728950E.m4a");
    // Near misses of the pattern: another name altogether, the prefix without an identifier, and a
    // full name with a further suffix.
    const QString kept[] = {
        folder + QStringLiteral("/app.lock"),
        folder + QStringLiteral("/tamsel-audio-notes.txt"),
        folder + QStringLiteral("/tamsel-audio-0f8fad5b-d9cb-469f-a165-70867728950e.m4a.keep"),
    };
    for (const QString& path : {left, kept[0], kept[1], kept[2]}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // A link with a sound file's name, to a file that must stay.
    const QString target = scratch.filePath(QStringLiteral("precious.m4a"));
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.close();
    const QString link = folder + QStringLiteral("/tamsel-audio-11111111-2222-3333-4444-555555555555.m4a");
    ASSERT_TRUE(QFile::link(target, link));

    QFuture<QStringList> removed = Transcription::discardLeftovers(folder);
    // The removal reports through a future, so the test keeps spinning until it is finished before
    // it reads the result.
    ASSERT_TRUE(spinUntil([&] { return removed.isFinished(); }));
    // The result lists the full paths of what was removed, and neither the link nor the near
    // misses may appear in it.
    EXPECT_EQ(removed.result(), QStringList{left});
    EXPECT_FALSE(QFileInfo::exists(left));
    for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // isSymLink() looks at the link itself, while exists() would follow it and tell only about the
    // target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}

// The folder itself a link (to a folder of another program's, or one open to
// others): nothing in it goes, whatever it is named.
TEST(TranscriptionLeftovers, NothingGoesThroughALinkedOrSharedFolder) {
    QTemporaryDir scratch;
    const QString elsewhere = scratch.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(PrivateFolder::make(elsewhere));
    const QString named = QStringLiteral("/tamsel-audio-0F8FAD5B-D9CB-469F-A165-70867728950E.m4a");
    QFile file(elsewhere + named);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString linked = scratch.filePath(QStringLiteral("Tamsel"));
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    // The order matters. The linked path comes first, while the real folder is still private, so
    // the link alone is the reason to leave it. Then the real folder is passed directly after
    // being opened to others, so its mode is the reason: 7 for the owner, 0 for the group and 5
    // for others make 0705.
    for (const QString& folder : {linked, elsewhere}) {
        if (folder == elsewhere) {
            ASSERT_TRUE(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther));
        }
        QFuture<QStringList> removed = Transcription::discardLeftovers(folder);
        ASSERT_TRUE(spinUntil([&] { return removed.isFinished(); }));
        EXPECT_EQ(removed.result(), QStringList()) << folder.toStdString();
        // Looks through the real path in both rounds, so the answer does not depend on the link.
        EXPECT_TRUE(QFileInfo::exists(elsewhere + named));
    }
}
