#pragma once

#include <QRegularExpression>
#include <QString>

// Whether a version read from a release tag is a plain version text: a letter
// or digit, then up to 63 letters, digits, ".", "+" or "-". Versions become
// part of file names and notices, so nothing else may come through.
inline bool isPlainVersion(const QString& version) {
    static const QRegularExpression plain(QStringLiteral(R"(\A[A-Za-z0-9][A-Za-z0-9.+-]{0,63}\z)"));
    return plain.match(version).hasMatch();
}
