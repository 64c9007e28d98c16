/*
 * Tests building and sending the online message. ExpandOnlineMessage fills the $trsn$, $id$, $mac$
 * and $archivio$ placeholders in any letter case, percent-encoding each value, and leaves $date$
 * and $time$ empty. OnlineMessageUrl joins Master, "/" and the expanded template, taking the id
 * from Seriale and the MAC from a fake sysfs tree. SendOnlineMessage sends that URL through
 * CurlHttpClient to a LocalHttpServer and returns the reply with "|" turned into "<br>". An error
 * status makes it throw HttpError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSysfs.h"
#include "Hermetic.h"
#include "LocalHttpServer.h"
#include "config/GlobalVar.h"
#include "serverlink/OnlineMessage.h"

namespace {

// The template sent in the server test. The table shows $date$ and $time$ expanding to nothing,
// while procedura and tipo_responso stay as fixed text.
const char kDefaultTemplate[] =
    "zep_onlinemsg.php?trsn=$trsn$&id=$id$&mac=$mac$&date=$date$&time=$time$&archivio=$archivio$"
    "&procedura=onlinemsg&tipo_responso=2";

}  // namespace

// Every case uses the same four values, so the rows isolate template handling. Placeholder names
// match in any case, a repeated one expands each time, and unknown or unclosed ones stay as typed.
TEST(ExpandOnlineMessage, Table) {
    struct Case {
        std::string templ;
        std::string expanded;
    };
    // trsn "20140305,080709,1,42", id "SER&1#", mac "00-1A-2B-3C-4D-5E", archivio "db x"
    const std::vector<Case> cases = {
        {kDefaultTemplate,
         "zep_onlinemsg.php?trsn=20140305%2C080709%2C1%2C42&id=SER%261%23&mac=00-1A-2B-3C-4D-5E&date=&time="
         "&archivio=db%20x&procedura=onlinemsg&tipo_responso=2"},
        {"p.php?t=$TRSN$&i=$Id$&m=$MAC$&d=$DATE$$Time$&a=$ARCHIVIO$",
         "p.php?t=20140305%2C080709%2C1%2C42&i=SER%261%23&m=00-1A-2B-3C-4D-5E&d=&a=db%20x"},
        {"$trsn$$trsn$", "20140305%2C080709%2C1%2C4220140305%2C080709%2C1%2C42"},
        {"status.php", "status.php"},
        {"x.php?p=$procedura$&q=$trsn", "x.php?p=$procedura$&q=$trsn"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        // The arguments are template, trsn, id, mac and archivio. Commas become %2C, "&" becomes
        // %26, "#" becomes %23 and a blank becomes %20, while the hyphens in the MAC pass
        // unchanged.
        EXPECT_EQ(ExpandOnlineMessage(c.templ, "20140305,080709,1,42", "SER&1#", "00-1A-2B-3C-4D-5E", "db x"),
                  c.expanded);
    }
    // A value that holds a later placeholder is not expanded again.
    EXPECT_EQ(ExpandOnlineMessage("$trsn$/$id$", "$id$", "7", "", ""), "%24id%24/7");
}

TEST(ExpandOnlineMessage, PercentEncodesEveryByteButTheUnreserved) {
    // Letters, digits and "-._~" are the only bytes left as they are.
    EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
    // "+" is encoded as %2B, so a server cannot read it as a blank. "%" itself becomes %25.
    EXPECT_EQ(PercentEncode("a b&c=d#e?f/g+h%"), "a%20b%26c%3Dd%23e%3Ff%2Fg%2Bh%25");
    // Bytes above 0x7F and control bytes each become "%" and two upper-case hex digits.
    EXPECT_EQ(PercentEncode("\xE0\x01\xFF"), "%E0%01%FF");
}

TEST(OnlineMessageUrl, IsMasterSlashTemplate) {
    GlobalVar g;
    g.OnlineMessage = "m.php?mac=$mac$&id=$id$";
    g.Seriale = "000123";
    // With no network adapter, the MAC expands to "mac not found", encoded like any other value.
    const std::string noAdapters = MakeSysfs({});
    g.Master = "http://server";
    // The id comes from Seriale, and Master is joined to the template by one "/".
    EXPECT_EQ(OnlineMessageUrl(g, "x", noAdapters), "http://server/m.php?mac=mac%20not%20found&id=000123");
    g.Master = "http://server/";  // a trailing "/" is kept, giving "//"
    EXPECT_EQ(OnlineMessageUrl(g, "x", noAdapters), "http://server//m.php?mac=mac%20not%20found&id=000123");
}

TEST(SendOnlineMessage, ServerReceivesTheDecodedValuesAndTheReplyComesBack) {
    std::string target;
    std::string trsn;
    std::string id;
    std::string mac;
    LocalHttpServer server([&](httplib::Server& s) {
        s.Get("/zep_onlinemsg.php", [&](const httplib::Request& req, httplib::Response& r) {
            target = req.target;
            trsn = req.get_param_value("trsn");
            id = req.get_param_value("id");
            mac = req.get_param_value("mac");
            // The reply uses "|" between its parts, and the expected result below shows each "|"
            // turned into "<br>".
            r.set_content("esito=true|screen=Buongiorno", "text/plain");
        });
    });
    GlobalVar g;
    g.Master = server.Url("");
    g.OnlineMessage = kDefaultTemplate;
    g.Seriale = "A&B 1";
    // The adapter's lower-case, colon-separated address reaches the server upper-case and
    // hyphenated, as checked below.
    const std::string sysfs = MakeSysfs({{"eth0", "2", "0a:1b:2c:3d:4e:5f"}});
    CurlHttpClient http;
    // The whole record is sent as trsn, so its commas and the "&" inside "A&B 1" must be encoded.
    const std::string record = "20140305,080709,1,000,00042,00,0,1,A&B 1,0A-1B-2C-3D-4E-5F";
    EXPECT_EQ(SendOnlineMessage(record, g, http, sysfs), "esito=true<br>screen=Buongiorno");
    EXPECT_EQ(trsn, record);
    EXPECT_EQ(id, "A&B 1");
    EXPECT_EQ(mac, "0A-1B-2C-3D-4E-5F");
    // The first raw "&" in the request target is the one before "id=". This means trsn's value
    // carried no unencoded "&".
    EXPECT_EQ(target.find('&', 0), target.find("&id="));  // the "&" in the values did not split the query

    // No handler serves this path, so the error status makes SendOnlineMessage throw rather than
    // return a body.
    g.Master = server.Url("/missing");
    EXPECT_THROW(SendOnlineMessage(record, g, http, sysfs), HttpError);
}

// Blanks typed into Master or the template reach the server percent-encoded,
// as do the values; the probe of the unexpanded template gets through too.
TEST(SendOnlineMessage, BlanksInMasterAndTemplateAreEncoded) {
    std::string path;
    std::string note;
    std::string trsn;
    LocalHttpServer server([&](httplib::Server& s) {
        s.Get("/dir x/zep online.php", [&](const httplib::Request& req, httplib::Response& r) {
            path = req.path;
            note = req.get_param_value("note");
            trsn = req.get_param_value("trsn");
            r.set_content("esito=true", "text/plain");
        });
    });
    GlobalVar g;
    // Master holds a blank in its path. The handler above is registered for the decoded path "/dir
    // x/zep online.php".
    g.Master = server.Url("/dir x");
    g.OnlineMessage = "zep online.php?note=a b&trsn=$trsn$";
    CurlHttpClient http;
    // The probe uses the raw template, blanks and unexpanded $trsn$ included.
    EXPECT_TRUE(http.IsUrlReachable(g.Master + "/" + g.OnlineMessage));
    EXPECT_EQ(SendOnlineMessage("1 2", g, http, MakeSysfs({})), "esito=true");
    EXPECT_EQ(path, "/dir x/zep online.php");
    EXPECT_EQ(note, "a b");
    EXPECT_EQ(trsn, "1 2");
}
