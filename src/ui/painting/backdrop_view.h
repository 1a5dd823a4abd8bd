#pragma once

#include "platform/desktop/desktop_wallpaper.h"
#include "ui/painting/backdrop.h"

#include <QImage>
#include <QWidget>

#include <map>
#include <utility>

class AnimatedValue;

// The full-window backdrop behind every screen: the sheet colour, then by
// choice nothing more (plain), the blurred desktop picture (wallpaper) or the
// backdrop's colour pools as glows (GlowPainter, reaching 900 points per unit
// of radius), each dimmed to 34 % and, on the dark sheet, added onto the
// sheet and the glows before it (colours add up towards white); on the light
// sheet laid over it as a tint.
// A change of choice cross-fades over 0.45 s.
class BackdropView : public QWidget {
    Q_OBJECT

public:
    explicit BackdropView(Backdrop choice = Backdrop::plain, QWidget* parent = nullptr);

    Backdrop choice() const { return choice_; }
    void setChoice(Backdrop choice);

    // Where the desktop picture comes from; GNOME's setting by default.
    void setWallpaperLocator(WallpaperLocator locator);

    // Loads the desktop picture again; done on showing and whenever the
    // application becomes active. The lookup (which may ask gsettings) and the
    // decoding run on a worker; the picture shown so far stays until the
    // result arrives, then wallpaperLoaded() tells. No screen, no picture or an
    // unreadable file leave only the sheet colour.
    void reloadWallpaper();
    bool hasWallpaper() const { return !wallpaper_.isNull(); }

    // The dimmed glows alone, painted onto transparent in the blend of the
    // scheme, for a size: what goes over the sheet; kept per choice, scheme
    // and size.
    static QImage renderPools(Backdrop backdrop, QSize size, ColorScheme scheme);

Q_SIGNALS:
    // A reload has finished, with or without a picture (see hasWallpaper()).
    void wallpaperLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintChoice(QPainter& painter, Backdrop choice, double opacity);
    const QImage& blurredWallpaper();
    void takeWallpaper(const QImage& picture);

    Backdrop choice_;
    Backdrop previous_;
    AnimatedValue* transition_;
    WallpaperLocator locator_;
    QImage wallpaper_;
    // Counts reloads: only the newest one's result is taken.
    quint64 wallpaperRequest_ = 0;
    QImage blurred_;
    std::map<std::pair<Backdrop, ColorScheme>, QImage> washes_;  // per choice and scheme, at the current size
};
