#include "display/errorlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "display/startup.h"
#include "foundation/atomicfile.h"
#include "foundation/inputfile.h"

namespace display {

namespace {

constexpr std::uint32_t dd(std::uint32_t number) {
    return 0x88760000u + number;
}

constexpr const char* monthnames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "<log>: <the system's reason>".
std::string failure(int error) {
    return std::string(logfilename) + ": " + std::strerror(error);
}

// A new log holding the line alone, written beside it and renamed into place, so
// that a full disk leaves neither a short line nor an empty log. The new file is
// gone again, whatever happened, before this returns.
std::optional<std::string> newlog(const std::string& line) {
    foundation::AtomicFile file(logfilename);
    file.write(line.data(), line.size());
    return file.commit();
}

// Writes the whole line at the end of the open log; on a failure part way the
// bytes written are cut off again, so that the log ends with a whole line.
std::optional<std::string> appendline(int fd, const std::string& line) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure(errno);
    if (!S_ISREG(st.st_mode)) return foundation::notregular(logfilename, st.st_mode);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that stores nothing without an error is a full disk as well.
            const int error = n < 0 ? errno : ENOSPC;
            // Should the cut fail too, the message still carries the whole line.
            [[maybe_unused]] const int cut = done > 0 ? ::ftruncate(fd, st.st_size) : 0;
            return failure(error);
        }
        done += std::size_t(n);
    }
    return std::nullopt;
}

// Appends the line to the log: to the regular file of that name, or to a new one
// when there is none. Never waits on a pipe or device there and never writes
// through a symbolic link; either is left as it is. Returns why the line was not
// logged.
std::optional<std::string> appendtolog(const std::string& line) {
    const int fd =
        ::open(logfilename, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return newlog(line);
        // A link (refused by O_NOFOLLOW), a pipe without a reader or a socket
        // (refused by O_NONBLOCK), a folder: named by what is there.
        struct stat st {};
        if (::lstat(logfilename, &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISLNK(st.st_mode))
                return std::string(logfilename) + ": a symbolic link, not followed";
            return foundation::notregular(logfilename, st.st_mode);
        }
        return failure(error);
    }
    std::optional<std::string> why = appendline(fd, line);
    if (::close(fd) != 0 && !why) why = failure(errno);
    return why;
}

}  // namespace

const std::array<ResultName, 112> ddresultnames = {{
    {0x8007000E, "OUTOFMEMORY"},
    {0x80070057, "INVALIDPARAMS"},
    {0x800401F0, "NOTINITIALIZED"},
    {0x80004005, "GENERIC"},
    {0x80004001, "UNSUPPORTED"},
    {dd(699), "DEVICEDOESNTOWNSURFACE"},
    {dd(695), "VIDEONOTACTIVE"},
    {dd(691), "EXPIRED"},
    {dd(690), "MOREDATA"},
    {dd(680), "NOTPAGELOCKED"},
    {dd(660), "CANTPAGEUNLOCK"},
    {dd(640), "CANTPAGELOCK"},
    {dd(630), "NONONLOCALVIDMEM"},
    {dd(620), "DCALREADYCREATED"},
    {dd(602), "NOFOCUSWINDOW"},
    {dd(601), "NOTLOADED"},
    {dd(600), "NOOPTIMIZEHW"},
    {dd(592), "INVALIDSURFACETYPE"},
    {dd(591), "NOMIPMAPHW"},
    {dd(590), "UNSUPPORTEDMODE"},
    {dd(589), "NOTPALETTIZED"},
    {dd(588), "IMPLICITLYCREATED"},
    {dd(587), "WRONGMODE"},
    {dd(586), "NODC"},
    {dd(585), "CANTCREATEDC"},
    {dd(584), "NOTLOCKED"},
    {dd(583), "CANTDUPLICATE"},
    {dd(582), "NOTFLIPPABLE"},
    {dd(581), "EXCLUSIVEMODEALREADYSET"},
    {dd(580), "NOTAOVERLAYSURFACE"},
    {dd(579), "INVALIDPOSITION"},
    {dd(578), "NOOVERLAYDEST"},
    {dd(577), "OVERLAYNOTVISIBLE"},
    {dd(576), "NODDROPSHW"},
    {dd(575), "NOBLTHW"},
    {dd(574), "BLTFASTCANTCLIP"},
    {dd(573), "NOPALETTEHW"},
    {dd(572), "NOPALETTEATTACHED"},
    {dd(571), "HWNDALREADYSET"},
    {dd(570), "HWNDSUBCLASSED"},
    {dd(569), "NOHWND"},
    {dd(568), "NOCLIPPERATTACHED"},
    {dd(567), "CLIPPERISUSINGHWND"},
    {dd(566), "REGIONTOOSMALL"},
    {dd(565), "NOEMULATION"},
    {dd(564), "PRIMARYSURFACEALREADYEXISTS"},
    {dd(563), "NODIRECTDRAWHW"},
    {dd(562), "DIRECTDRAWALREADYCREATED"},
    {dd(561), "INVALIDDIRECTDRAWGUID"},
    {dd(560), "XALIGN"},
    {dd(540), "WASSTILLDRAWING"},
    {dd(537), "VERTICALBLANKINPROGRESS"},
    {dd(521), "INVALIDSTREAM"},
    {dd(520), "UNSUPPORTEDMASK"},
    {dd(510), "UNSUPPORTEDFORMAT"},
    {dd(490), "TOOBIGWIDTH"},
    {dd(480), "TOOBIGSIZE"},
    {dd(470), "TOOBIGHEIGHT"},
    {dd(460), "SURFACENOTATTACHED"},
    {dd(450), "SURFACELOST"},
    {dd(440), "SURFACEISOBSCURED"},
    {dd(435), "CANTLOCKSURFACE"},
    {dd(430), "SURFACEBUSY"},
    {dd(420), "SURFACEALREADYDEPENDENT"},
    {dd(410), "SURFACEALREADYATTACHED"},
    {dd(400), "COLORKEYNOTSET"},
    {dd(387), "PALETTEBUSY"},
    {dd(384), "OVERLAYCOLORKEYONLYONEACTIVE"},
    {dd(382), "OVERLAYCANTCLIP"},
    {dd(380), "OUTOFVIDEOMEMORY"},
    {dd(360), "OUTOFCAPS"},
    {dd(350), "NOZOVERLAYHW"},
    {dd(340), "NOZBUFFERHW"},
    {dd(335), "NOVSYNCHW"},
    {dd(330), "NOTEXTUREHW"},
    {dd(320), "NOT8BITCOLOR"},
    {dd(317), "NOT4BITCOLORINDEX"},
    {dd(316), "NOT4BITCOLOR"},
    {dd(310), "NOSTRETCHHW"},
    {dd(290), "NOROTATIONHW"},
    {dd(280), "NORASTEROPHW"},
    {dd(270), "OVERLAPPINGRECTS"},
    {dd(260), "NOOVERLAYHW"},
    {dd(255), "NOTFOUND"},
    {dd(250), "NOMIRRORHW"},
    {dd(240), "NOGDI"},
    {dd(230), "NOFLIPHW"},
    {dd(225), "NOEXCLUSIVEMODE"},
    {dd(222), "NODIRECTDRAWSUPPORT"},
    {dd(220), "NOCOLORKEYHW"},
    {dd(215), "NOCOLORKEY"},
    {dd(212), "NOCOOPERATIVELEVELSET"},
    {dd(210), "NOCOLORCONVHW"},
    {dd(205), "NOCLIPLIST"},
    {dd(182), "NOSURFACELEFT"},
    {dd(181), "NOSTEREOHARDWARE"},
    {dd(180), "NOALPHAHW"},
    {dd(170), "NO3D"},
    {dd(160), "LOCKEDSURFACES"},
    {dd(150), "INVALIDRECT"},
    {dd(145), "INVALIDPIXELFORMAT"},
    {dd(130), "INVALIDOBJECT"},
    {dd(120), "INVALIDMODE"},
    {dd(110), "INVALIDCLIPLIST"},
    {dd(100), "INVALIDCAPS"},
    {dd(95), "INCOMPATIBLEPRIMARY"},
    {dd(90), "HEIGHTALIGN"},
    {dd(55), "EXCEPTION"},
    {dd(40), "CURRENTLYNOTAVAIL"},
    {dd(20), "CANNOTDETACHSURFACE"},
    {dd(10), "CANNOTATTACHSURFACE"},
    {dd(5), "ALREADYINITIALIZED"},
}};

char* timestamp(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return buffer;
    const platform::LocalTime t = backend().localtime();
    const char* month = (t.month >= 1 && t.month <= 12) ? monthnames[t.month - 1] : "???";
    char date[100];
    char time[100];
    std::snprintf(date, sizeof date, "%04d-%s-%02d", t.year, month, t.day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    std::snprintf(buffer, size, "%s %s", date, time);
    return buffer;
}

void logline(const char* text) {
    char stamp[timestampsize];
    timestamp(stamp, sizeof stamp);
    const std::string line = std::string(stamp) + " " + (text ? text : "") + "\n";
    if (const std::optional<std::string> why = appendtolog(line)) {
        std::fprintf(stderr, "%s; not logged: %s", why->c_str(), line.c_str());
        std::fflush(stderr);
    }
}

void warnonce(const std::string& text, bool tolog) {
    static std::set<std::string> told;
    if (!told.insert(text).second) return;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (tolog) logline(text.c_str());
}

void checkdd(const char* context, platform::Result result) {
    if (result == platform::ok) return;
    if (!context) context = "";
    char text[200];
    std::snprintf(text, sizeof text, "DirectDraw error %08X @ %s", static_cast<unsigned>(result),
                  context);
    for (auto it = ddresultnames.rbegin(); it != ddresultnames.rend(); ++it) {
        if (it->code == result) {
            std::snprintf(text, sizeof text, "Directdraw error DDERR_%s @ %s", it->name, context);
            break;
        }
    }
    std::printf("\n%s\n", text);
    if (context[0] == '-') {
        logline(text);
        return;
    }
    fatalerror(text);
}

void fatalerror(const char* text) {
    if (!text) text = "";
    logline(text);
    releasedirectx();
    backend().messagebox(text, "Oh sod it");
    backend().postquitmessage();
    // A fatal error is a failure of the run: never report it as success.
    std::fflush(nullptr);
    std::exit(EXIT_FAILURE);
}

}  // namespace display
