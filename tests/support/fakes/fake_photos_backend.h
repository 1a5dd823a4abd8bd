/*
 * Keeps albums, assets and access states in public containers that a test fills before a call and
 * inspects after it. Access starts undecided for both levels; a request moves it to `answer`, at
 * once or when the test settles a held question. Imported assets join a list that listings filter
 * by scope, and deleting only stamps them with a time. The access state does not gate the other
 * calls, so a test can import or delete without asking first.
 */
#pragma once

#include "library/photos_backend.h"

#include <QFileInfo>
#include <QPromise>
#include <QUuid>

#include <map>
#include <memory>
#include <vector>

// An in-memory photo library that records what it was asked.
class FakePhotosBackend final : public PhotosBackend {
public:
    // Both levels need an entry, since reading a level that is absent throws.
    std::map<PhotosAccessLevel, PhotosAuthorization> status{
        {PhotosAccessLevel::addOnly, PhotosAuthorization::notDetermined},
        {PhotosAccessLevel::readWrite, PhotosAuthorization::notDetermined}};
    PhotosAuthorization answer = PhotosAuthorization::authorized;  // what a prompt answers
    std::vector<PhotosAccessLevel> prompts;

    std::vector<PhotosAlbum> albumList;
    std::vector<std::pair<QString, QString>> albumMembers;  // album id, asset id
    std::vector<PhotosAsset> assetList;
    std::vector<QStringList> deleteCalls;
    bool failAlbumCreation = false;
    bool failImport = false;
    bool failDelete = false;

    // Only availability() looks at this; the other methods go on answering from the lists.
    std::optional<PhotosError> unavailableBecause;  // the library cannot be opened
    bool confirmAnswer = true;                      // what a deletion confirmation answers
    std::vector<int> confirmations;                 // the counts asked about

    std::expected<void, PhotosError> availability() const override {
        if (unavailableBecause) return std::unexpected(*unavailableBecause);
        return {};
    }

    PhotosAuthorization authorizationStatus(PhotosAccessLevel level) const override { return status.at(level); }

    QFuture<PhotosAuthorization> requestAuthorization(PhotosAccessLevel level) override {
        // A level already decided answers from its state and records no prompt; askAgain() prompts
        // whatever the state is.
        if (status.at(level) != PhotosAuthorization::notDetermined) return QtFuture::makeReadyFuture(status.at(level));
        return askAgain(level);
    }

    QFuture<PhotosAuthorization> askAgain(PhotosAccessLevel level) override {
        prompts.push_back(level);
        // The prompt is recorded even when it joins an open question. If addOnly is asked and then
        // readWrite, prompts holds two entries and both futures get the same answer, but only the
        // status of addOnly changes, because openLevel keeps the first level.
        if (holdsQuestions) {
            // The question stays open until the test answers it.
            if (!openQuestion) {
                openQuestion = std::make_shared<QPromise<PhotosAuthorization>>();
                openQuestion->start();
                openLevel = level;
            }
            return openQuestion->future();
        }
        status[level] = answer;
        return QtFuture::makeReadyFuture(answer);
    }

    // With `holdsQuestions`, questions stay open (later ones share the first)
    // until `answerQuestion` gives `answer`.
    bool holdsQuestions = false;
    bool hasOpenQuestion() const { return openQuestion != nullptr; }
    void answerQuestion() {
        if (!openQuestion) return;
        // The status is set before the result is published, so a continuation that runs on the
        // answer already reads the new state. `answer` is read here, not when the question was
        // asked.
        status[openLevel] = answer;
        openQuestion->addResult(answer);
        openQuestion->finish();
        openQuestion.reset();
    }

    QFuture<bool> confirmDeletion(int count) override {
        confirmations.push_back(count);
        return QtFuture::makeReadyFuture(confirmAnswer);
    }

    std::expected<std::vector<PhotosAlbum>, PhotosError> albums(const QString& title) override {
        std::vector<PhotosAlbum> found;
        for (const auto& album : albumList) {
            if (album.title == title) found.push_back(album);
        }
        return found;
    }

    std::expected<PhotosAlbum, PhotosError> createAlbum(const QString& title) override {
        if (failAlbumCreation) return std::unexpected(PhotosError::storageFailed(QStringLiteral("no albums")));
        // Titles are not checked for duplicates: creating the same title twice gives two albums
        // with different ids, and albums() returns both.
        albumList.push_back({QUuid::createUuid().toString(), title});
        return albumList.back();
    }

    // Only the path is used, so the file need not exist. A refused import leaves both lists as
    // they were, and the album id is stored without being looked up in albumList.
    std::expected<PhotosAsset, PhotosError> importAsset(const QString& filePath, PhotosMediaType type,
                                                        const std::optional<QString>& albumId) override {
        if (failImport) return std::unexpected(PhotosError::storageFailed(QStringLiteral("import refused")));
        PhotosAsset asset;
        asset.id = QUuid::createUuid().toString();
        asset.originalFilename = QFileInfo(filePath).fileName();
        asset.sourcePath = QFileInfo(filePath).absoluteFilePath();
        asset.mediaType = type;
        asset.created = QDateTime::currentDateTimeUtc();
        assetList.push_back(asset);
        if (albumId) albumMembers.emplace_back(*albumId, asset.id);
        return asset;
    }

    std::expected<std::vector<PhotosAsset>, PhotosError> assets(PhotosScope scope) override {
        std::vector<PhotosAsset> found;
        for (const auto& asset : assetList) {
            const bool deleted = asset.deletedAt.has_value();
            // Hidden assets count as part of the library too. With one plain asset, one hidden,
            // and one hidden and deleted, library gives 2, hidden gives 1 and recentlyDeleted
            // gives 1.
            if ((scope == PhotosScope::library && !deleted) || (scope == PhotosScope::hidden && !deleted && asset.hidden) ||
                (scope == PhotosScope::recentlyDeleted && deleted)) {
                found.push_back(asset);
            }
        }
        return found;
    }

    std::expected<int, PhotosError> deleteAssets(const QStringList& ids) override {
        deleteCalls.push_back(ids);
        if (failDelete) return std::unexpected(PhotosError::storageFailed(QStringLiteral("declined")));
        int moved = 0;
        for (auto& asset : assetList) {
            // Counts only assets that change state now: unknown ids, repeated ids and assets
            // deleted earlier add nothing, and the earlier deletion time is kept. Asking for a, a
            // and an already deleted b returns 1.
            if (ids.contains(asset.id) && !asset.deletedAt) {
                asset.deletedAt = QDateTime::currentDateTimeUtc();
                ++moved;
            }
        }
        return moved;
    }

    std::shared_ptr<QPromise<PhotosAuthorization>> openQuestion;
    PhotosAccessLevel openLevel = PhotosAccessLevel::addOnly;

    std::map<QString, QImage> thumbnails;
    // The requested size is ignored, so the image comes back as the test stored it.
    std::optional<QImage> thumbnail(const QString& assetId, const QSize&) override {
        const auto found = thumbnails.find(assetId);
        if (found == thumbnails.end()) return std::nullopt;
        return found->second;
    }
};
