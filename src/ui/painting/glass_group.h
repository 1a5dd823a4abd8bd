#pragma once

#include <QWidget>

// Wraps glass surfaces that sit close together. A live glass effect would blend
// neighbouring shapes within `spacing`; drawn without one, the group adds
// nothing and its content looks exactly as it would on its own.
class GlassGroup : public QWidget {
    Q_OBJECT

public:
    GlassGroup(double spacing, QWidget* content, QWidget* parent = nullptr);

    double spacing() const { return spacing_; }
    QWidget* content() const { return content_; }

private:
    double spacing_;
    QWidget* content_;
};
