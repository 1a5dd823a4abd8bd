#pragma once

// A photo library in a folder of its own, opened with full access granted
// (each question counted), and the warnings its store logs counted: what
// the tests of a damaged, linked or odd index share.
#include "library/local_photo_library.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

class PhotoIndexFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(libraryFolder() + QStringLiteral("/originals")));
        logLines() = 0;
        previousHandler() = qInstallMessageHandler(countLibraryLines);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler()); }

    QString libraryFolder() const { return folder.filePath(QStringLiteral("Library")); }
    QString indexPath() const { return libraryFolder() + QStringLiteral("/Photos.sqlite"); }

    std::unique_ptr<LocalPhotoLibrary> openLibrary() {
        return std::make_unique<LocalPhotoLibrary>(
            [this](PhotosAccessLevel) {
                ++prompts;
                return QtFuture::makeReadyFuture(PhotosGrant::full);
            },
            libraryFolder());
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Warnings and worse of the library's store since the test began.
    static int libraryLogLines() { return logLines().load(); }

    QTemporaryDir folder;
    int prompts = 0;

private:
    static std::atomic<int>& logLines() {
        static std::atomic<int> lines{0};
        return lines;
    }
    static QtMessageHandler& previousHandler() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void countLibraryLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category) == "com.renholt.tamsel.photos" && type >= QtWarningMsg)
            ++logLines();
        if (previousHandler()) previousHandler()(type, context, message);
    }
};
