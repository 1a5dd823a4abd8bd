// Built-in or plugged in, told by where the camera sits in a (fake) sysfs tree,
// and an id that follows a USB camera from port to port.
#include "camera/devices/gst_camera_discovery.h"
#include "media/gstreamer/gst_video_device_monitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

// A sysfs tree in a temporary folder, built as the kernel lays it out.
class FakeSysfs {
public:
    // The bus folders come first so that the subsystem links made later lead somewhere; the name
    // of the folder a link ends in tells the bus.
    FakeSysfs() {
        for (const char* bus : {"usb", "pci", "platform", "acpi", "i2c"}) mkdir(QStringLiteral("bus/") + bus);
        mkdir(QStringLiteral("class/video4linux"));
    }

    QString root() const { return folder_.path(); }

    // A device folder of `bus` at `path` below devices/, with its attributes.
    QString device(const QString& path, const QString& bus, const std::map<QString, QString>& attributes = {}) {
        // The path returned is relative to the root, which is the form videoNode, link and write
        // expect.
        const QString folder = QStringLiteral("devices/") + path;
        // Creates missing parents and accepts a folder that is already there. Parents made on the
        // way, such as usb1, get no subsystem link; a parent that needs one must have its own
        // device() call.
        mkdir(folder);
        // Two cameras behind one controller share its folder.
        if (!QFileInfo(folder_.filePath(folder + QStringLiteral("/subsystem"))).isSymLink())
            link(QStringLiteral("bus/") + bus, folder + QStringLiteral("/subsystem"));
        // Opening for writing truncates, so a repeated call replaces the attributes it names and
        // leaves the others.
        for (const auto& [name, value] : attributes) write(folder + QLatin1Char('/') + name, value);
        return folder;
    }

    // The video node `node` of the device folder `parent`.
    void videoNode(const QString& node, const QString& parent) {
        // The links let a reader get from a bare node name to its hardware:
        // class/video4linux/video0 leads to the node's folder, and the device link there leads to
        // the parent. Call device() for the parent first.
        const QString folder = parent + QStringLiteral("/video4linux/") + node;
        mkdir(folder);
        link(parent, folder + QStringLiteral("/device"));
        link(folder, QStringLiteral("class/video4linux/") + node);
    }

    void link(const QString& target, const QString& at) {
        // A failed ASSERT in a helper leaves the helper alone: the test is marked as failed but
        // runs on with an incomplete tree, so the first failure reported is the one to look at.
        ASSERT_TRUE(QFile::link(path(target), path(at))) << at.toStdString();
    }
    void write(const QString& at, const QString& text) {
        QFile file(path(at));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Kernel attributes usually end in a newline, so the code that reads them has to trim it.
        // The ids expected below contain none.
        file.write(text.toUtf8() + '\n');
    }

private:
    QString path(const QString& relative) const { return folder_.filePath(relative); }
    void mkdir(const QString& relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    // Deletes the whole tree when the FakeSysfs goes out of scope, so paths from root() must not
    // be used after that.
    QTemporaryDir folder_;
};

const QString kController = QStringLiteral("pci0000:00/0000:00:14.0");

// A USB camera on port `port` of the first root hub, its node on interface 0.
void usbCamera(FakeSysfs& sysfs, const QString& node, const QString& port, std::map<QString, QString> attributes,
               const std::optional<QString>& connectType = std::nullopt) {
    // Runs again for a second camera on the same controller; device() allows that by making the
    // subsystem link once.
    sysfs.device(kController, QStringLiteral("pci"));
    const QString device = kController + QStringLiteral("/usb1/") + port;
    // emplace leaves an existing key alone, so a test can pass its own idVendor or idProduct, and
    // these values fill in otherwise. The map is taken by value because it is extended here.
    attributes.emplace(QStringLiteral("idVendor"), QStringLiteral("046d"));
    attributes.emplace(QStringLiteral("idProduct"), QStringLiteral("085b"));
    const QString folder = sysfs.device(device, QStringLiteral("usb"), attributes);
    if (connectType) {
        // The hub's port folder is named from the last character of the port, so "1-5" gives
        // usb1-port5. This works for single-digit ports; "1-12" would give usb1-port2.
        const QString hubPort = sysfs.device(kController + QStringLiteral("/usb1/1-0:1.0/usb1-port") + port.back(),
                                             QStringLiteral("usb"), {{QStringLiteral("connect_type"), *connectType}});
        // The firmware's word sits on the hub port, not on the camera, and is reached through this
        // link. Without a connectType there is no link at all, which is the case of a port nobody
        // describes.
        sysfs.link(hubPort, folder + QStringLiteral("/port"));
    }
    // For port 1-5 this is the folder 1-5/1-5:1.0. The video node hangs on the interface, while
    // removable, serial and product sit one folder up, so the reader has to climb to find them.
    const QString interface = sysfs.device(device + QLatin1Char('/') + port + QStringLiteral(":1.0"),
                                           QStringLiteral("usb"), {{QStringLiteral("bInterfaceNumber"), QStringLiteral("00")}});
    sysfs.videoNode(node, interface);
}

// The fourth field stays empty and the fifth carries the node name, so an id starting with "usb:"
// in the tests below must have come from the sysfs tree and not from this record.
VideoDeviceInfo monitored(const QString& node, const QString& bus, const QString& name = QStringLiteral("Webcam")) {
    return {name, QStringLiteral("/dev/") + node, bus, {}, QStringLiteral("usb-0000:00:14.0-") + node, {}};
}

struct KindCase {
    const char* what;
    // A function rather than a finished tree, so that the table can be written first and the loop
    // can give each row a folder of its own.
    std::function<void(FakeSysfs&)> build;  // makes "video0"
    QString udevBus;
    CameraKind kind;
};

TEST(CameraOriginTest, ThePortOrBusTellsBuiltInFromPluggedIn) {
    const QString usb = QStringLiteral("usb");
    // The rows follow the order of evidence. The port's removable attribute decides when it says
    // fixed or removable; when it says unknown, the firmware's connect type does; with neither, a
    // USB camera counts as external. Nodes absent from sysfs fall back to the udev bus. The sensor
    // and PCI rows pass an empty bus, so their answer has to come from the tree.
    const std::vector<KindCase> cases{
        {"laptop webcam on a fixed USB port",
         [](FakeSysfs& s) { usbCamera(s, "video0", "1-5", {{"removable", "fixed"}}); }, usb,
         CameraKind::builtInWideAngle},
        {"webcam on a removable USB port",
         [](FakeSysfs& s) { usbCamera(s, "video0", "1-2", {{"removable", "removable"}}); }, usb,
         CameraKind::external},
        {"port unknown to the hub, hard-wired by the firmware",
         [](FakeSysfs& s) { usbCamera(s, "video0", "1-5", {{"removable", "unknown"}}, "hardwired"); }, usb,
         CameraKind::builtInWideAngle},
        {"port unknown to the hub, hot-pluggable by the firmware",
         [](FakeSysfs& s) { usbCamera(s, "video0", "1-2", {{"removable", "unknown"}}, "hotplug"); }, usb,
         CameraKind::external},
        {"USB port nobody describes",
         [](FakeSysfs& s) { usbCamera(s, "video0", "1-2", {{"removable", "unknown"}}); }, usb, CameraKind::external},
        {"sensor behind the platform's image processor",
         [](FakeSysfs& s) {
             // The parent is made first to get its own subsystem link. Creating the i2c folder
             // alone would also create platform/isp, but without a link to say that it is on the
             // platform bus.
             s.device("platform/isp", "platform");
             s.videoNode("video0", s.device("platform/isp/i2c-3/3-0010", "i2c"));
         },
         QString(), CameraKind::builtInWideAngle},
        {"PCI capture device",
         [](FakeSysfs& s) { s.videoNode("video0", s.device("pci0000:00/0000:03:00.0", "pci")); }, QString(),
         CameraKind::builtInWideAngle},
        {"node sysfs does not know, udev says USB", [](FakeSysfs&) {}, usb, CameraKind::external},
        {"node sysfs does not know, udev says platform", [](FakeSysfs&) {}, QStringLiteral("platform"),
         CameraKind::builtInWideAngle},
    };
    for (const KindCase& row : cases) {
        // A new tree for every row, since all of them use the name video0 and links left by an
        // earlier row would clash.
        FakeSysfs sysfs;
        row.build(sysfs);
        // The tree must be complete by now, because the kind is worked out during this call from
        // the files under root().
        const auto camera = GstCameraDiscovery::cameraFrom(monitored(QStringLiteral("video0"), row.udevBus), sysfs.root());
        ASSERT_TRUE(camera) << row.what;
        EXPECT_EQ(camera->kind, row.kind) << row.what;
    }
}

// A plugged-in camera is preferred over the laptop's own: it ranks first.
TEST(CameraOriginTest, APluggedInCameraRanksBeforeTheLaptopsOwn) {
    FakeSysfs sysfs;
    usbCamera(sysfs, QStringLiteral("video0"), QStringLiteral("1-5"), {{"removable", "fixed"}, {"product", "Integrated"}});
    usbCamera(sysfs, QStringLiteral("video2"), QStringLiteral("1-2"), {{"removable", "removable"}, {"product", "Desk"}});
    const auto cameras = GstCameraDiscovery::camerasFrom(
        {monitored("video0", "usb", "Integrated"), monitored("video2", "usb", "Desk")}, sysfs.root());
    ASSERT_EQ(cameras.size(), 2U);
    EXPECT_EQ(cameras[0].kind, CameraKind::builtInWideAngle);
    EXPECT_EQ(cameras[1].kind, CameraKind::external);
}

struct IdCase {
    const char* what;
    std::map<QString, QString> attributes;
    QString expected;
};

TEST(CameraOriginTest, AUsbCameraKeepsItsIdOnAnyPort) {
    // The id joins vendor, product, then serial or product name, then the interface number, here
    // 00. The first row has both a serial and a name, which shows that the serial wins.
    const std::vector<IdCase> cases{
        {"with a serial number", {{"serial", "A1B2"}, {"product", "C920"}}, "usb:046d:085b:serial=A1B2:if00"},
        {"without one, by its name", {{"product", "C920"}}, "usb:046d:085b:name=C920:if00"},
    };
    for (const IdCase& row : cases) {
        // Both ports are held to the same expected id, so nothing taken from the port may get into
        // it.
        for (const QString& port : {QStringLiteral("1-2"), QStringLiteral("1-4")}) {
            FakeSysfs sysfs;
            usbCamera(sysfs, QStringLiteral("video0"), port, row.attributes);
            const auto camera = GstCameraDiscovery::cameraFrom(monitored("video0", "usb"), sysfs.root());
            ASSERT_TRUE(camera) << row.what;
            EXPECT_EQ(camera->uniqueID, row.expected) << row.what << " on port " << port.toStdString();
        }
    }
}

TEST(CameraOriginTest, TwoCamerasOfOneMakeWithoutSerialsStillDiffer) {
    FakeSysfs sysfs;
    usbCamera(sysfs, QStringLiteral("video0"), QStringLiteral("1-2"), {{"product", "C920"}});
    usbCamera(sysfs, QStringLiteral("video2"), QStringLiteral("1-3"), {{"product", "C920"}});
    // Both cameras yield the same vendor, product, name and interface. The clash can be seen only
    // with the whole list at hand, so this goes through camerasFrom and not through cameraFrom one
    // by one.
    const auto cameras =
        GstCameraDiscovery::camerasFrom({monitored("video0", "usb"), monitored("video2", "usb")}, sysfs.root());
    ASSERT_EQ(cameras.size(), 2U);
    // The first of the two keeps the plain id, the same one it would get if it were alone.
    EXPECT_EQ(cameras[0].uniqueID, "usb:046d:085b:name=C920:if00");
    // Only the difference is pinned, not the form of the second id.
    EXPECT_NE(cameras[1].uniqueID, cameras[0].uniqueID);
}

}  // namespace
