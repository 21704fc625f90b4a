// The window "Kamera sieciowa" against loopback cameras: "Sprawdź" shows the
// first picture of a camera that takes the user and password (Digest and
// Basic, and an rtsp:// one), and says in plain words why there is none
// (refused, nothing answers, not a camera); OK refuses what cannot be stored
// and never leaves a password in the address.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "capture/network_camera_window/network_camera_window.h"
#include "support/mjpeg_http_server.h"
#include "support/wait_until.h"

namespace qmd::test {
namespace {

const QString kRefused = QStringLiteral("Kamera nie przyjęła użytkownika lub hasła.");
const QString kNoAnswer = QStringLiteral("Pod tym adresem nic nie odpowiada.");
const QString kNotCamera = QStringLiteral("Pod tym adresem odpowiada coś, co nie wysyła obrazu z kamery.");

std::vector<std::vector<std::uint8_t>> GreyFrame()
{
    const std::vector<std::uint8_t> bgr(64 * 48 * 3, 120);
    return {EncodeBgrJpeg(bgr.data(), 64, 48, 64 * 3)};
}

// A web server that answers every request with a page, as a router's or a
// printer's does.
class WebPageServer {
public:
    WebPageServer()
    {
        listener_ = ListenOnLoopback(0, false, port_);
        thread_ = std::thread([this] {
            while (true) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client < 0) return;
                char request[2048];
                (void)::recv(client, request, sizeof request, 0);
                const std::string page = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 27\r\n"
                                         "Connection: close\r\n\r\n<html><body>Hi</body></html>";
                (void)::send(client, page.data(), page.size(), MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    ~WebPageServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/video"; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A port where nothing listens: one the kernel gave out and took back.
std::string AddressWhereNothingListens()
{
    std::uint16_t port = 0;
    ::close(ListenOnLoopback(0, false, port));
    return "http://127.0.0.1:" + std::to_string(port) + "/video";
}

// What "Sprawdź" says about the camera at `address`.
QString Check(const std::string& address, const QString& user = {}, const QString& password = {})
{
    NetworkCameraWindow window;
    window.SetCamera({QStringLiteral("Kamera"), QString::fromStdString(address), user, password});
    window.Sprawdz->click();
    const bool answered =
        WaitUntil([&] { return !window.Wynik->text().isEmpty() && !window.Wynik->text().startsWith(u"Sprawdzam"); });
    if (!answered) return QStringLiteral("(no answer within the bound)");
    if (window.Wynik->text().startsWith(u"Kamera działa")) {
        EXPECT_FALSE(window.Obraz->pixmap().isNull());
        return QStringLiteral("picture");
    }
    return window.Wynik->text();
}

TEST(NetworkCameraWindow, CheckShowsThePictureOrSaysWhyThereIsNone)
{
    for (const char* scheme : {"Digest", "Basic"}) {
        SCOPED_TRACE(scheme);
        MjpegHttpServer camera(GreyFrame(),
                               {.FramesPerSecond = 10, .AuthScheme = scheme, .User = "admin", .Password = "p@ss:wort"});
        EXPECT_EQ(Check(camera.Url(), "admin", "p@ss:wort"), QStringLiteral("picture"));
        EXPECT_EQ(Check(camera.Url(), "admin", "zle"), kRefused);
        // Typed into the address, percent-encoded, as the environment takes it.
        const std::string inAddress = "http://admin:p%40ss%3Awort@" + camera.Url().substr(7);
        EXPECT_EQ(Check(inAddress), QStringLiteral("picture"));
    }
    EXPECT_EQ(Check(AddressWhereNothingListens()), kNoAnswer);
    WebPageServer page;
    EXPECT_EQ(Check(page.Url()), kNotCamera);

    // Served by tests/support/with_rtsp_camera.sh, behind admin/secret.
    if (const char* rtsp = std::getenv("QMD_RTSP_LOCKED_CAMERA")) {
        EXPECT_EQ(Check(rtsp, "admin", "secret"), QStringLiteral("picture"));
        EXPECT_EQ(Check(rtsp, "admin", "wrong"), kRefused);
    }
}

TEST(NetworkCameraWindow, OkRefusesWhatCannotBeStoredAndKeepsNoPasswordInTheAddress)
{
    NetworkCameraWindow window;
    window.SetNameTaken([](const QString& name) { return name.compare(u"Garaż", Qt::CaseInsensitive) == 0; });
    window.show();

    window.SetCamera({QStringLiteral("garaż"), QStringLiteral("http://10.0.0.2/video"), {}, {}});
    window.OK->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Wynik->text().contains(u"już jest")) << window.Wynik->text().toStdString();

    for (const char* address : {"ftp://10.0.0.2/video", "10.0.0.2/video", "http:///video", ""}) {
        window.SetCamera({QStringLiteral("Brama"), QString::fromUtf8(address), {}, {}});
        window.OK->click();
        EXPECT_TRUE(window.isVisible()) << address;
        EXPECT_TRUE(window.Wynik->text().contains(u"http://") || window.Wynik->text().contains(u"brakuje"))
            << address << ": " << window.Wynik->text().toStdString();
    }

    window.SetCamera({QStringLiteral("Brama"), QStringLiteral("rtsp://ja:tajne%40haslo@10.0.0.2:554/stream"), {}, {}});
    window.OK->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const NetworkCameraWindow::Camera entered = window.Entered();
    EXPECT_EQ(entered.Address, QStringLiteral("rtsp://10.0.0.2:554/stream"));
    EXPECT_EQ(entered.User, QStringLiteral("ja"));
    EXPECT_EQ(entered.Password, QStringLiteral("tajne@haslo"));
}

}  // namespace
}  // namespace qmd::test
