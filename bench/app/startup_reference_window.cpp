// The least a Qt Widgets program does before its window first paints: the
// application object, one window at the application's size, shown. It writes
// "first paint" on standard output from inside that paint, as the camera's
// viewfinder marks its first frame from inside its paint.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <unistd.h>

namespace {

class ReferenceWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(28, 28, 30));
        if (said_) return;
        said_ = true;
        static constexpr char kLine[] = "first paint\n";
        static_cast<void>(::write(STDOUT_FILENO, kLine, sizeof kLine - 1));
    }

private:
    bool said_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ReferenceWindow window;
    window.resize(1020, 1180);
    window.show();
    return QApplication::exec();
}
