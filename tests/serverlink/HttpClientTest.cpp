/*
 * Tests CurlHttpClient against a local HTTP server and the helpers that decode its replies. Routes
 * gives the server one path per outcome: a plain answer, bars, error statuses, redirections, a
 * broken body, bodies at and beyond kMaxHttpBody, and a chunked body with no length. RawPort
 * stands for a server that refuses or never answers. The ReplyDecoding tests check ReplyLines and
 * GetReplyValue on strings, then a reply from the server through HtmlToText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "serverlink/HttpClient.h"
#include "serverlink/ServerReply.h"

namespace {

void Routes(httplib::Server& s) {
    s.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("esito=true", "text/plain"); });
    s.Get("/bars", [](const httplib::Request&, httplib::Response& r) {
        // HttpGetText turns each bar into "<br>", empty fields and the trailing one included; the
        // byte 0xE0 passes through unchanged.
        r.set_content("a|b||c\xE0|", "text/plain");
    });
    s.Get("/404", [](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content("not here", "text/plain");
    });
    s.Get("/500", [](const httplib::Request&, httplib::Response& r) {
        r.status = 500;
        r.set_content("broken", "text/plain");
    });
    s.Get("/301", [](const httplib::Request&, httplib::Response& r) {
        // A redirection carrying a body of its own: the client must return "moved", not follow to
        // /ok.
        r.set_redirect("/ok", 301);
        r.set_content("moved", "text/plain");
    });
    // A redirection without a body, whose text is therefore empty.
    s.Get("/302", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/ok", 302); });
    // The connection breaks after 3 of the 100 bytes announced.
    s.Get("/broken", [](const httplib::Request&, httplib::Response& r) {
        // Announces 100 bytes, writes 3 and returns false, which ends the connection early; the
        // client must report a failure, not the 3 bytes.
        r.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write("abc", 3);
            return false;
        });
    });
    s.Get("/1MiB", [](const httplib::Request&, httplib::Response& r) {
        // Exactly the limit, which must still be accepted.
        r.set_content(std::string(kMaxHttpBody, 'x'), "text/plain");
    });
    s.Get("/2MiB", [](const httplib::Request&, httplib::Response& r) {
        // Twice the limit with a Content-Length: rejected with a message naming the limit.
        r.set_content(std::string(2 * kMaxHttpBody, 'x'), "text/plain");
    });
    // A chunked body announces no length: the limit must hold while reading.
    s.Get("/2MiB-chunked", [](const httplib::Request&, httplib::Response& r) {
        // Sends 64 KiB chunks until twice the limit has gone, so the client can only stop it by
        // counting what it reads; returning sink.write's result ends the provider once the client
        // has closed.
        r.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 2 * kMaxHttpBody) {
                sink.done();
                return true;
            }
            const std::string chunk(64 * 1024, 'y');
            return sink.write(chunk.data(), chunk.size());
        });
    });
}

}  // namespace

TEST(CurlHttpClient, AnswersGiveTheirBodyWithBarsAsLineBreakTags) {
    LocalHttpServer server(Routes);
    CurlHttpClient http;
    EXPECT_EQ(http.HttpGetText(server.Url("/ok")), "esito=true");
    // "a|b||c\xE0|" becomes four "<br>", one per bar, including the one between two bars and the
    // last one.
    EXPECT_EQ(http.HttpGetText(server.Url("/bars")), "a<br>b<br><br>c\xE0<br>");
    EXPECT_TRUE(http.IsUrlReachable(server.Url("/ok")));
    // A body of exactly the limit is still accepted.
    EXPECT_EQ(http.HttpGetText(server.Url("/1MiB")).size(), kMaxHttpBody);
    // A redirection is an answer: the request succeeded and the server is
    // reachable. It is not followed: the body is the redirection's own.
    EXPECT_EQ(http.HttpGetText(server.Url("/301")), "moved");
    // The 302 route sets no body, so its answer is empty yet not an error.
    EXPECT_EQ(http.HttpGetText(server.Url("/302")), "");
    EXPECT_TRUE(http.IsUrlReachable(server.Url("/301")));
    EXPECT_TRUE(http.IsUrlReachable(server.Url("/302")));
}

TEST(CurlHttpClient, FailedRequestsThrowAndAreUnreachable) {
    LocalHttpServer server(Routes);
    // Stands for a server that refuses the connection.
    RawPort refusing(false);
    struct Case {
        std::string url;
        std::string inMessage;
    };
    const std::vector<Case> cases = {
        {server.Url("/404"), "404"},
        {server.Url("/500"), "500"},
        {server.Url("/2MiB"), "1 MiB"},
        {server.Url("/2MiB-chunked"), "1 MiB"},
        {refusing.Url("/ok"), "HTTP request failed"},
        {server.Url("/broken"), "HTTP request failed"},
        {"file:///etc/hostname", "HTTP request failed"},  // only http and https are spoken
        {"", "HTTP request failed"},
    };
    CurlHttpClient http;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            http.HttpGetText(c.url);
            ADD_FAILURE() << "no error";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
        }
        // Every URL whose GET throws is also unreachable, whatever the reason.
        EXPECT_FALSE(http.IsUrlReachable(c.url));
    }
}

// Takes the whole 10-second bound once: a server that accepts the connection
// and never answers must not hold the caller for ever.
TEST(CurlHttpClient, ServerThatNeverAnswersFails) {
    RawPort silent(true);
    CurlHttpClient http;
    // The silent port accepts and never answers; only the client's time bound ends this call.
    EXPECT_THROW(http.HttpGetText(silent.Url("/ok")), HttpError);
}

TEST(ReplyDecoding, SplitsLinesAtCrLfOrBoth) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(ReplyLines(""), Lines{});
    EXPECT_EQ(ReplyLines("a\r\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(ReplyLines("a\rb\nc\r\n"), (Lines{"a", "b", "c"}));
    // CR, LF and CRLF each end one line, and a final ending adds no empty line: "a\n\nb\r\r" gives
    // "a", "", "b", "".
    EXPECT_EQ(ReplyLines("a\n\nb\r\r"), (Lines{"a", "", "b", ""}));
}

TEST(ReplyDecoding, GetReplyValueTable) {
    struct Case {
        std::string reply;
        std::string key;
        std::string value;
    };
    // Lines with the same key are joined in order, so "Buon", "giorno" and "" give "Buongiorno";
    // only the first "=" separates key from value.
    const std::vector<Case> cases = {
        {"esito=true\r\nscreen=Buongiorno<br>Mario", "esito", "true"},
        {"esito=true\r\nscreen=Buongiorno<br>Mario", "screen", "Buongiorno<br>Mario"},
        {"esito = true", "esito", ""},        // the key is "esito "
        {"esito = true", "esito ", " true"},  // nothing is trimmed
        {"Esito=true", "esito", ""},          // keys are case-sensitive
        {"screen=Buon\nscreen=giorno\nscreen=", "screen", "Buongiorno"},
        {"url=a=b&c=d", "url", "a=b&c=d"},
        {"<html>\nesito=false\n</html>", "esito", "false"},
        {"no equals sign\nx=1", "", "no equals sign"},  // a line without "=" has an empty key
        {"=lead", "", "lead"},
        {"", "esito", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply + " / " + c.key);
        EXPECT_EQ(GetReplyValue(ReplyLines(c.reply), c.key), c.value);
    }
    // An empty line list gives an empty value, as does a missing key.
    EXPECT_EQ(GetReplyValue({}, "esito"), "");
}

TEST(ReplyDecoding, TwoLineReplyGivesVerdictAndTwoLineMessage) {
    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/r", [](const httplib::Request&, httplib::Response& r) {
            // The bar becomes "<br>" in HttpGetText, and HtmlToText then turns it into CRLF, drops
            // the bold tags and decodes "&amp;".
            r.set_content("esito=true\r\nscreen=<b>Buongiorno</b>|Mario &amp; C.\r\n", "text/html");
        });
    });
    CurlHttpClient http;
    const std::vector<std::string> lines = ReplyLines(http.HttpGetText(server.Url("/r")));
    EXPECT_EQ(GetReplyValue(lines, "esito"), "true");
    EXPECT_EQ(HtmlToText(GetReplyValue(lines, "screen")), "Buongiorno\r\nMario & C.");
}
