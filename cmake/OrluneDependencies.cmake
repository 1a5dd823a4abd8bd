# Every library the application links, found once for all targets.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Svg Concurrent Test)
qt_standard_project_setup()

find_package(OpenCV 4.6 REQUIRED COMPONENTS core imgproc objdetect video photo imgcodecs)
find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)

find_package(PkgConfig REQUIRED)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0 gstreamer-audio-1.0)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample libavfilter)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
# libjpeg-turbo: JPEGs written from YCbCr planes as they are.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-xtest xcb-keysyms xcb-randr xcb-composite xcb-icccm xcb-xfixes xcb-xkb x11)
# XInput 2 raw button events: the tray panel hears presses in other applications.
pkg_check_modules(XI REQUIRED IMPORTED_TARGET xi)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
pkg_check_modules(ICAL REQUIRED IMPORTED_TARGET libical)

if(ORLUNE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORLUNE_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
