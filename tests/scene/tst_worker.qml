import QtQuick 2.15
import QtTest 1.2
import Burnlight.Test 1.0

// The request worker against simulated devices on loopback addresses. Each
// row gets its own worker and its own address, so late answers of one row
// can never reach another.
TestCase {
    id: testCase
    name: "Worker"

    readonly property var reportKeys: ["authorized", "initfail", "mac", "type", "update", "version"]
    property var worker: null

    Component {
        id: workerComponent
        WorkerScript {
            source: "qrc:/content/get"
            property int replies: 0
            property var lastReply
            onMessage: {
                lastReply = messageObject
                replies++
            }
        }
    }

    function init() {
        Fixture.workDir()
        worker = createTemporaryObject(workerComponent, testCase)
        verify(worker !== null)
        tryCompare(worker, "ready", true, 10000)
    }

    function cleanup() {
        Fixture.stopDevices()
    }

    // Helpers -----------------------------------------------------------------

    function startDevice(host, port, config) {
        verify(Fixture.startDevice(host, port, config), "device " + host + ":" + port + " did not start")
    }

    function startProbe(host, port, pwd) {
        worker.sendMessage({ abort: false, ip: host + ":" + port, pwd: pwd })
    }

    function report() {
        var before = worker.replies
        worker.sendMessage({ abort: true })
        tryVerify(function () { return worker.replies > before }, 10000, "no report")
        compare(worker.replies, before + 1, "one report per request")
        return worker.lastReply
    }

    function waitForRequests(host, port, count) {
        tryVerify(function () { return Fixture.requests(host, port).length >= count }, 10000,
                  "device saw fewer than " + count + " requests")
        return Fixture.requests(host, port)
    }

    function expectation(fields) {
        var e = { authorized: false, initfail: true, mac: "", type: "", update: "", version: "" }
        for (var key in fields)
            e[key] = fields[key]
        return e
    }

    function sameReport(r, e) {
        for (var i = 0; i < reportKeys.length; i++) {
            if (r[reportKeys[i]] !== e[reportKeys[i]])
                return false
        }
        return true
    }

    function checkReport(r, e) {
        compare(Object.keys(r), reportKeys, "report fields and their order")
        for (var i = 0; i < reportKeys.length; i++) {
            var key = reportKeys[i]
            compare(typeof r[key], typeof e[key], "type of " + key)
            compare(r[key], e[key], key)
        }
    }

    // Reports are asked for only once the device has seen the whole cycle;
    // answers still travelling are then waited for by asking again.
    function settledReport(host, port, expected) {
        waitForRequests(host, port, 6)
        var r = report()
        for (var tries = 0; tries < 300 && !sameReport(r, expected); tries++) {
            wait(50)
            r = report()
        }
        checkReport(r, expected)
        return r
    }

    function probeDevice(host, port, pwd, expected) {
        Fixture.clearRequests(host, port)
        startProbe(host, port, pwd)
        return settledReport(host, port, expected)
    }

    // Each row its own address in the subnet of this test's block.
    function withHosts(subnet, rows) {
        for (var i = 0; i < rows.length; i++)
            rows[i].host = Fixture.address(subnet, i + 1)
        return rows
    }

    function page(title, text) {
        return "<html><head><title>" + title + "</title></head><body>" + text + "</body></html>"
    }

    // Identification ----------------------------------------------------------

    function test_family_and_revision_data() {
        return withHosts(1, [
            { tag: "POE rev A", config: { family: "POE", revision: "A" }, type: "POE", version: "A" },
            { tag: "POE rev B", config: { family: "POE", revision: "B", update: "ZX81-7733" },
              type: "POE", version: "B" },
            { tag: "WIFI Firmware Version", config: { family: "WIFI", revision_text: "Firmware Version" },
              type: "WIFI", version: "A" },
            { tag: "WIFI TIVA", config: { family: "WIFI", revision_text: "TIVA", update: "Q9" },
              type: "WIFI", version: "B" },
            { tag: "KV2600 Firmware Version B", config: { family: "KV2600", revision_text: "Firmware Version B" },
              type: "KV2600", version: "B" },
            { tag: "DuvOduzur rev A", config: { family: "DuvOduzur", revision: "A" }, type: "DuvOduzur", version: "A" },
            { tag: "DuvOduzur TIVA", config: { family: "DuvOduzur", revision_text: "TIVA" },
              type: "DuvOduzur", version: "B" },
            { tag: "unknown family", config: { family: "unknown", revision: "B", update: "" }, type: "", version: "B" }
        ])
    }

    function test_family_and_revision(data) {
        var config = data.config
        config.mac = "02:00:00:01:00:0" + data.host.split(".")[3]
        startDevice(data.host, 8081, config)
        probeDevice(data.host, 8081, "quorvane", expectation({
            authorized: true, initfail: false, mac: config.mac, type: data.type,
            update: config.update === undefined ? "" : config.update, version: data.version
        }))
    }

    // The words searched for, in combinations a real page may hold. Settings
    // and version pages are given verbatim; "late" pages answer after the
    // others, and carry something the others lack so their handling shows.
    // Every word is also found at the very start of a page and at its very
    // end. The SSID rule for POE asks for a position of 0 or less, so SSID
    // at position 0 counts as absent there (while the WIFI rule sees it):
    // kept as it is, and held here.
    function test_identification_rules_data() {
        var tail = "<p>Build 12</p>"
        var head = "<p>Build 12</p>"
        return withHosts(11, [
            { tag: "NTP and SSID is WIFI", settings: page("S", "Primary NTP Server SSID"),
              version: page("V", "TIVA"), type: "WIFI", version_: "B" },
            { tag: "NTP alone is POE", settings: page("S", "Primary NTP Server"),
              version: page("V", "TIVA"), type: "POE", version_: "B" },
            { tag: "SSID at the very start counts as absent", settings: "SSID Primary NTP Server",
              version: page("V", "TIVA"), type: "POE", version_: "B" },
            { tag: "DuvOduzur before SSID", settings: page("S", "SSID DuvOduzur Primary NTP Server"),
              version: page("V", "TIVA"), type: "DuvOduzur", version_: "B" },
            { tag: "Signal Strength alone is KV2600", settings: page("S", "Signal Strength"),
              version: page("V", "TIVA"), type: "KV2600", version_: "B" },
            { tag: "NTP wins over Signal Strength", settings: page("S", "Signal Strength Primary NTP Server"),
              version: page("V", "TIVA"), type: "POE", version_: "B" },
            { tag: "TIVA with Firmware Version is A", settings: page("S", "Signal Strength"),
              version: page("V", "TIVA Firmware Version 2.4"), type: "KV2600", version_: "A" },
            { tag: "TIVA with Firmware Version B is B", settings: page("S", "Signal Strength"),
              version: page("V", "TIVA Firmware Version B 3"), type: "KV2600", version_: "B" },
            { tag: "Firmware Version B at the very start", settings: page("S", "Signal Strength"),
              version: "Firmware Version B 3" + tail, type: "KV2600", version_: "B" },
            { tag: "Firmware Version alone is A", settings: page("S", "SSID"),
              version: page("V", "Firmware Version 1.0"), type: "WIFI", version_: "A" },
            { tag: "DuvOduzur and TIVA at the very start", settings: "DuvOduzur" + tail,
              version: "TIVA" + tail, type: "DuvOduzur", version_: "B" },
            { tag: "DuvOduzur and TIVA at the very end", settings: head + "DuvOduzur",
              version: head + "TIVA", type: "DuvOduzur", version_: "B" },
            { tag: "NTP and Firmware Version at the very start", settings: "Primary NTP Server" + tail,
              version: "Firmware Version" + tail, type: "POE", version_: "A" },
            { tag: "NTP and Firmware Version at the very end", settings: head + "Primary NTP Server",
              version: head + "Firmware Version", type: "POE", version_: "A" },
            { tag: "SSID at the very start without NTP is WIFI", settings: "SSID" + tail,
              version: page("V", "TIVA"), type: "WIFI", version_: "B" },
            { tag: "SSID and Firmware Version B at the very end", settings: head + "Primary NTP Server SSID",
              version: head + "Firmware Version B", type: "WIFI", version_: "B" },
            { tag: "Signal Strength at the very start", settings: "Signal Strength" + tail,
              version: page("V", "TIVA"), type: "KV2600", version_: "B" },
            { tag: "Signal Strength at the very end", settings: head + "Signal Strength",
              version: page("V", "Firmware Version 2"), type: "KV2600", version_: "A" },
            { tag: "first family wins", settings: page("S", "Primary NTP Server"),
              version: page("V", "DuvOduzur SSID Firmware Version 2"), late: "/var/www/version.html",
              type: "POE", version_: "A" },
            { tag: "first revision wins", settings: page("S", "TIVA"),
              version: page("V", "Firmware Version 2 Signal Strength"), late: "/var/www/version.html",
              type: "KV2600", version_: "B" }
        ])
    }

    function test_identification_rules(data) {
        var faults = {}
        if (data.late)
            faults[data.late] = { mode: "delay", seconds: 0.6 }
        startDevice(data.host, 8091, {
            family: "unknown", mac: "02:00:00:0b:00:01", faults: faults,
            pages: { "/var/www/settings.html": { status: 200, body: data.settings, auth: true },
                     "/var/www/version.html": { status: 200, body: data.version, auth: true } }
        })
        probeDevice(data.host, 8091, "quorvane", expectation({
            authorized: true, initfail: false, mac: "02:00:00:0b:00:01", type: data.type, version: data.version_
        }))
    }

    // The index page counts only with a title, and only then is identified.
    // The other pages answer later so that the index has been handled by the
    // time their results show.
    function test_index_title_data() {
        var signal = "<p>Signal Strength -60 dBm</p>"
        return withHosts(2, [
            { tag: "Kairo Val Configuration", title: "Kairo Val Configuration", known: true },
            { tag: "Time Server Configuration", title: "Time Server Configuration", known: true },
            { tag: "Kairoval Configuration", title: "Kairoval Configuration", known: true },
            { tag: "no title", title: "Network Device", known: false },
            { tag: "title in other case", title: "kairo val configuration", known: false },
            { tag: "empty page", title: "", known: false },
            { tag: "Kairo Val Configuration at the very start", index: "Kairo Val Configuration" + signal, known: true },
            { tag: "Kairo Val Configuration at the very end", index: signal + "Kairo Val Configuration", known: true },
            { tag: "Time Server Configuration at the very start", index: "Time Server Configuration" + signal, known: true },
            { tag: "Time Server Configuration at the very end", index: signal + "Time Server Configuration", known: true },
            { tag: "Kairoval Configuration at the very start", index: "Kairoval Configuration" + signal, known: true },
            { tag: "Kairoval Configuration at the very end", index: signal + "Kairoval Configuration", known: true }
        ])
    }

    function test_index_title(data) {
        var index = data.index !== undefined ? data.index
                  : data.title === "" ? "" : page(data.title, "<p>Signal Strength -60 dBm</p>")
        startDevice(data.host, 8082, {
            family: "unknown", revision_text: "TIVA", mac: "02:00:00:02:00:01",
            pages: { "/index.html": { status: 200, body: index } },
            faults: { "*": { mode: "delay", seconds: 0.4 }, "/index.html": {} }
        })
        probeDevice(data.host, 8082, "quorvane", expectation({
            authorized: true, initfail: !data.known, mac: "02:00:00:02:00:01",
            type: data.known ? "KV2600" : "", version: "B"
        }))
    }

    function test_index_from_simulated_titles_data() {
        return withHosts(10, [
            { tag: "Kairo Val Configuration", title: "Kairo Val Configuration", initfail: false },
            { tag: "Time Server Configuration", title: "Time Server Configuration", initfail: false },
            { tag: "Kairoval Configuration", title: "Kairoval Configuration", initfail: false },
            { tag: "no known title", title: "", initfail: true }
        ])
    }

    function test_index_from_simulated_titles(data) {
        startDevice(data.host, 8090, { family: "POE", revision: "B", title: data.title, mac: "02:00:00:0a:00:01" })
        probeDevice(data.host, 8090, "quorvane", expectation({
            authorized: true, initfail: data.initfail, mac: "02:00:00:0a:00:01", type: "POE", version: "B"
        }))
    }

    // A device taking the clear password is revision A whatever else its
    // pages say and whichever answer comes first. The version page carries
    // the family word, so the report is complete only once it was handled.
    function test_legacy_data() {
        return withHosts(3, [
            { tag: "legacy answers first", legacy: true, version: "A",
              faults: { "/var/www/version.html": { mode: "slow", interval: 0.01 } } },
            { tag: "legacy answers last", legacy: true, version: "A",
              faults: { "/var/www/settings.html": { mode: "delay", seconds: 1 } } },
            { tag: "no forced order", legacy: true, version: "A", faults: {} },
            { tag: "not a legacy device", legacy: false, version: "B", faults: {} }
        ])
    }

    function test_legacy(data) {
        startDevice(data.host, 8083, {
            family: "unknown", legacy: data.legacy, mac: "02:00:00:03:00:01",
            pages: { "/var/www/version.html": { status: 200,
                     body: page("Version", "<p>Firmware Version B 3.1</p><p>Signal Strength -70 dBm</p>") } },
            faults: data.faults
        })
        probeDevice(data.host, 8083, "quorvane", expectation({
            authorized: true, initfail: false, mac: "02:00:00:03:00:01", type: "KV2600", version: data.version
        }))
        var legacyRequests = Fixture.requests(data.host, 8083).filter(function (r) {
            return r.headers.Authorization === "Basic quorvane"
        })
        compare(legacyRequests.length, 1)
        compare(legacyRequests[0].path, "/var/www/settings.html")
    }

    // Authorization -----------------------------------------------------------

    function test_authorization_data() {
        var signalPage = page("Denied", "<p>Signal Strength</p>")
        return withHosts(4, [
            { tag: "401 everywhere", pwd: "quorvane", config: { password: "not-the-default" },
              expected: { authorized: "Unauthorized", initfail: false } },
            // The 401 page carries a family word so its handling shows.
            { tag: "one 200 first among 401s", pwd: "wrong",
              config: { family: "unknown",
                        pages: { "/var/www/mac.html": { status: 200, body: "AA:BB:CC:00:11:22" },
                                 "/var/www/version.html": { status: 401, body: signalPage } },
                        faults: { "/var/www/version.html": { mode: "delay", seconds: 0.8 } } },
              expected: { authorized: true, initfail: false, mac: "AA:BB:CC:00:11:22", type: "KV2600" } },
            { tag: "one 200 last among 401s", pwd: "wrong",
              config: { family: "unknown",
                        pages: { "/var/www/mac.html": { status: 200, body: "AA:BB:CC:00:11:22" },
                                 "/var/www/version.html": { status: 401, body: signalPage } },
                        faults: { "/var/www/mac.html": { mode: "delay", seconds: 0.8 } } },
              expected: { authorized: true, initfail: false, mac: "AA:BB:CC:00:11:22", type: "KV2600" } },
            { tag: "index 200 alone does not authorize", pwd: "quorvane",
              config: { faults: { "/var/www/settings.html": { status: 404 }, "/var/www/version.html": { status: 404 },
                                  "/var/www/mac.html": { status: 404 }, "/var/www/update.html": { status: 404 } } },
              expected: { authorized: false, initfail: false } },
            { tag: "non-ASCII password", pwd: "Gr\u00fc\u00dfe-\u5bc6\ud83d\ude00",
              config: { password: "Gr\u00fc\u00dfe-\u5bc6\ud83d\ude00", family: "KV2600", revision: "A", mac: "M1" },
              expected: { authorized: true, initfail: false, mac: "M1", type: "KV2600", version: "A" } },
            { tag: "non-ASCII password mistyped", pwd: "Gr\u00fc\u00dfe-\u5bc6",
              config: { password: "Gr\u00fc\u00dfe-\u5bc6\ud83d\ude00" },
              expected: { authorized: "Unauthorized", initfail: false } }
        ])
    }

    function test_authorization(data) {
        startDevice(data.host, 8084, data.config)
        probeDevice(data.host, 8084, data.pwd, expectation(data.expected))
    }

    // Reports -----------------------------------------------------------------

    function test_report_before_any_answer() {
        var host = Fixture.address(5, 1)
        startDevice(host, 8085, { faults: { "*": "silent" } })
        startProbe(host, 8085, "quorvane")
        checkReport(report(), expectation({}))
        waitForRequests(host, 8085, 6)
        var first = report()
        checkReport(first, expectation({}))
        // Asking again changes nothing.
        checkReport(report(), first)
    }

    function test_stored_bodies_data() {
        return withHosts(6, [
            { tag: "200 keeps bodies exactly", config: { family: "POE", revision: "A",
                  update: " K7Q2-99ZX\r\n", mac: "00:1a:2b:3c:4d:5e\n" },
              expected: { authorized: true, initfail: false, type: "POE", version: "A",
                          update: " K7Q2-99ZX\r\n", mac: "00:1a:2b:3c:4d:5e\n" } },
            { tag: "200 with empty bodies", config: { family: "WIFI", revision: "B",
                  pages: { "/var/www/mac.html": { status: 200, body: "" },
                           "/var/www/update.html": { status: 200, body: "" } } },
              expected: { authorized: true, initfail: false, type: "WIFI", version: "B" } },
            // Error pages still feed identification, which shows they arrived.
            { tag: "other statuses keep nothing", config: { family: "unknown", revision_text: "Release 7",
                  pages: { "/var/www/update.html": { status: 500, body: page("Error", "Signal Strength") },
                           "/var/www/mac.html": { status: 404, body: page("Missing", "TIVA") } } },
              expected: { authorized: true, initfail: false, type: "KV2600", version: "B" } },
            { tag: "no update page", config: { family: "KV2600", revision: "B", update: null, mac: "M6" },
              expected: { authorized: true, initfail: false, type: "KV2600", version: "B", mac: "M6" } }
        ])
    }

    function test_stored_bodies(data) {
        startDevice(data.host, 8086, data.config)
        probeDevice(data.host, 8086, "quorvane", expectation(data.expected))
    }

    // Requests on the wire ----------------------------------------------------

    function test_request_headers_data() {
        return withHosts(7, [
            { tag: "default password", pwd: "quorvane" },
            { tag: "punctuation and space", pwd: "P@ss w0rd:1" },
            { tag: "non-ASCII", pwd: "Gr\u00fc\u00dfe\u5bc6\ud83d\ude00" }
        ])
    }

    function test_request_headers(data) {
        var port = 8087
        startDevice(data.host, port, { password: data.pwd })
        startProbe(data.host, port, data.pwd)
        var requests = waitForRequests(data.host, port, 6)
        compare(requests.length, 6)

        var hashed = "Basic " + Fixture.md5Hex(data.pwd)
        // Header bytes arrive as UTF-8; the device log reads them as Latin-1.
        var clear = "Basic " + unescape(encodeURIComponent(data.pwd))
        var expectedByPath = {
            "/index.html": ["Basic " + Fixture.md5Hex("")],
            "/var/www/settings.html": [clear, hashed].sort(),
            "/var/www/version.html": [hashed],
            "/var/www/mac.html": [hashed],
            "/var/www/update.html": [hashed]
        }
        var seenByPath = {}
        var ids = {}
        for (var i = 0; i < requests.length; i++) {
            var r = requests[i]
            compare(r.method, "GET")
            compare(r.headers.Host, data.host + ":" + port)
            verify(expectedByPath[r.path] !== undefined, "unexpected path " + r.path)
            if (!seenByPath[r.path])
                seenByPath[r.path] = []
            seenByPath[r.path].push(r.headers.Authorization)

            var match = /^id=(.+)$/.exec(r.query)
            verify(match !== null, "cache-buster missing in '" + r.query + "'")
            var id = Number(match[1])
            verify(id >= 0 && id < 1, "cache-buster out of range: " + match[1])
            compare(String(id), match[1], "cache-buster in shortest number form")
            ids[match[1]] = true
        }
        for (var path in expectedByPath)
            compare(seenByPath[path].sort(), expectedByPath[path], path)
        compare(Object.keys(ids).length, 6, "every request has its own cache-buster")
    }

    function test_update_post_data() {
        return withHosts(8, [
            { tag: "default password", code: "8273-6519-40", pwd: "quorvane", abort: false },
            { tag: "own password", code: "ZLXK2Q7A", pwd: "Gr\u00fc\u00dfe", abort: false },
            { tag: "post wins over abort", code: "4711", pwd: "quorvane", abort: true }
        ])
    }

    function test_update_post(data) {
        var port = 8088
        startDevice(data.host, port, { update: "ABCDEFGH" })
        var before = worker.replies
        var message = { POST: true, code: data.code, ip: data.host + ":" + port, pwd: data.pwd }
        if (data.abort)
            message.abort = true
        worker.sendMessage(message)
        var requests = waitForRequests(data.host, port, 1)
        compare(requests.length, 1)
        compare(requests[0].method, "POST")
        compare(requests[0].path, "/etc/update_code")
        compare(requests[0].query, "")
        compare(requests[0].headers.Authorization, "Basic " + Fixture.md5Hex(data.pwd))
        compare(requests[0].body, data.code)

        // The post answers nothing and leaves the state alone: the next
        // report is the only reply and still the initial state.
        checkReport(report(), expectation({}))
        compare(worker.replies, before + 1)
        compare(Fixture.requests(data.host, port).length, 1, "a post starts no probe")
    }

    // Misbehaving devices -----------------------------------------------------

    // A healthy device, then the faulty one, then the healthy one again: the
    // faulty cycle starts from a clean state, and the worker keeps working.
    function test_bad_device_data() {
        var normal = { authorized: true, initfail: false, type: "POE", version: "A", update: "FAULTY-2" }
        function row(tag, faults, changes) {
            var expected = {}
            for (var key in normal)
                expected[key] = normal[key]
            for (key in changes)
                expected[key] = changes[key]
            return { tag: tag, faults: faults, expected: expected }
        }
        var rows = [
            row("never answers", { "/var/www/settings.html": "silent" }, { type: "" }),
            row("connection reset", { "/var/www/version.html": "reset" }, { version: "" }),
            row("server error", { "/var/www/update.html": { status: 500 } }, { update: "" }),
            row("binary page", { "/var/www/settings.html": "binary" }, { type: "" }),
            row("very large page", { "/var/www/settings.html": "large" }, {}),
            row("slow page", { "/var/www/settings.html": { mode: "slow", interval: 0.002 } }, {}),
            row("every page resets", { "*": "reset" },
                { authorized: false, initfail: true, type: "", version: "", update: "" }),
            row("index never answers", { "/index.html": "silent" }, { initfail: true })
        ]
        for (var i = 0; i < rows.length; i++) {
            rows[i].healthy = Fixture.address(9, 2 * i + 1)
            rows[i].faulty = Fixture.address(9, 2 * i + 2)
        }
        return rows
    }

    function test_bad_device(data) {
        var port = 8089
        var healthyMac = "02:00:00:09:00:01"
        var faultyMac = "02:00:00:09:00:02"
        startDevice(data.healthy, port, { family: "WIFI", revision: "B", update: "HEALTHY-1", mac: healthyMac })
        startDevice(data.faulty, port, { family: "POE", revision: "A", update: "FAULTY-2", mac: faultyMac,
                                         faults: data.faults })
        var healthy = expectation({ authorized: true, initfail: false, type: "WIFI", version: "B",
                                    update: "HEALTHY-1", mac: healthyMac })
        var expected = expectation(data.expected)
        expected.mac = data.expected.authorized ? faultyMac : ""

        probeDevice(data.healthy, port, "quorvane", healthy)
        probeDevice(data.faulty, port, "quorvane", expected)
        probeDevice(data.healthy, port, "quorvane", healthy)
    }

    // A body is read up to 8 MiB, far above any device's page; past that the
    // request ends as one that failed without an answer, whether the length
    // is announced or the page never ends.
    function test_reply_bound_data() {
        var bound = 8 * 1024 * 1024
        var identified = { authorized: true, initfail: false, type: "POE", version: "A", mac: "00:1A:2B:3C:4D:5E" }
        var unread = { authorized: true, initfail: false, type: "", version: "A", mac: "00:1A:2B:3C:4D:5E" }
        return withHosts(14, [
            { tag: "settings page of exactly the bound", fault: { mode: "large", size: bound }, expected: identified },
            { tag: "settings page one byte past the bound", fault: { mode: "large", size: bound + 1 }, expected: unread },
            { tag: "settings page without end", fault: { mode: "endless", rate: 32 * 1024 * 1024 }, expected: unread,
              streams: 2 }
        ])
    }

    function test_reply_bound(data) {
        var port = 8094
        startDevice(data.host, port, { family: "POE", revision: "A", faults: { "/var/www/settings.html": data.fault } })
        startProbe(data.host, port, "quorvane")
        if (data.streams)
            tryVerify(function () { return Fixture.deviceConnections(data.host, port).streams_ended === data.streams },
                      10000, "the endless answers were ended")
        settledReport(data.host, port, expectation(data.expected))
    }

    // A device still starting up takes a probe's connections and never
    // answers them; once it is up, the next probe reaches it at once, and
    // the hung connections are let go.
    function test_probe_after_a_hung_one() {
        var host = Fixture.address(15, 1)
        var port = 8095
        startDevice(host, port, { family: "POE", revision: "A", faults: { "*": { mode: "starting" } } })
        startProbe(host, port, "quorvane")
        waitForRequests(host, port, 6)
        checkReport(report(), expectation({}))
        verify(Fixture.bringDeviceUp(host, port))
        probeDevice(host, port, "quorvane", expectation({ authorized: true, initfail: false, type: "POE", version: "A",
                                                          mac: "00:1A:2B:3C:4D:5E" }))
        tryVerify(function () { return Fixture.deviceConnections(host, port).open === 0 }, 10000,
                  "the hung connections were let go")
    }

    // The probe carries the technician's credentials for the address typed:
    // a redirect is followed only while it stays at that scheme, host and
    // port. Away from it, every page but the update page redirects to the
    // same page of a working device; the update page answers late, so that
    // once its answer is reported the redirects, answered at once, have all
    // been dealt with. On the same address the family is named only on the
    // page the settings page moved to, and only for the credentials.
    function test_redirect_data() {
        var rows = withHosts(12, [
            { tag: "302 to another address", status: 302, away: true },
            { tag: "307 to another port", status: 307, away: true, otherPort: true },
            { tag: "301 on the same address, relative", status: 301, away: false, absolute: false },
            { tag: "308 on the same address, absolute", status: 308, away: false, absolute: true }
        ])
        for (var i = 0; i < rows.length; i++)
            rows[i].other = rows[i].otherPort ? { host: rows[i].host, port: 8093 } : { host: Fixture.address(13, i + 1), port: 8092 }
        return rows
    }

    function test_redirect(data) {
        var port = 8092
        var origin = "http://" + data.host + ":" + port
        var faults = {}
        var config = { family: "POE", revision: "A", update: "U-12", faults: faults }
        var expected
        if (data.away) {
            startDevice(data.other.host, data.other.port, { family: "WIFI", revision: "B", update: "ELSEWHERE" })
            var to = "http://" + data.other.host + ":" + data.other.port;
            ["/index.html", "/var/www/settings.html", "/var/www/version.html", "/var/www/mac.html"].forEach(function (path) {
                faults[path] = { mode: "redirect", status: data.status, location: to + path }
            })
            faults["/var/www/update.html"] = { mode: "delay", seconds: 1 }
            expected = expectation({ authorized: true, update: "U-12" })
        } else {
            faults["/var/www/settings.html"] = { mode: "redirect", status: data.status,
                                                 location: (data.absolute ? origin : "") + "/var/www/moved.html" }
            config.pages = { "/var/www/moved.html": { body: "Primary NTP Server", auth: true } }
            expected = expectation({ authorized: true, initfail: false, type: "POE", version: "A", update: "U-12",
                                     mac: "00:1A:2B:3C:4D:5E" })
        }
        startDevice(data.host, port, config)

        probeDevice(data.host, port, "quorvane", expected)
        if (data.away)
            compare(Fixture.requests(data.other.host, data.other.port).length, 0, "requests reached the other address")
        else
            verify(Fixture.requests(data.host, port).some(function (r) { return r.path === "/var/www/moved.html" }),
                   "the redirect was followed")
    }

    // Probing for long --------------------------------------------------------

    // A day of probes and update posts at one device. Every finished request
    // must let its reply go: otherwise each cycle leaves its replies' buffers
    // (some 24 KiB each, however short the page) to the worker's garbage
    // collection, which so small a worker runs seldom: 250 cycles held about
    // 7 MiB more, and the panel a fifth more after 200 rounds.
    function test_replies_released_over_many_probes() {
        // AddressSanitizer holds freed memory back (its quarantine), so the
        // resident set there grows with every allocation, released or not.
        if (Fixture.sanitized())
            skip("under AddressSanitizer the resident memory cannot show what was released")
        var why = Fixture.exclusion(name, "test_replies_released_over_many_probes", "")
        if (why !== "")
            skip(why)
        var host = Fixture.address(16, 1)
        var port = 8096
        var config = { family: "POE", revision: "B", update: "DAY-LONG" }
        startDevice(host, port, config)
        function cycles(count) {
            for (var i = 0; i < count; i++) {
                Fixture.clearRequests(host, port)
                worker.sendMessage({ POST: true, code: "C" + i, ip: host + ":" + port, pwd: "quorvane" })
                startProbe(host, port, "quorvane")
                waitForRequests(host, port, 7)
            }
        }
        // Pools, caches and the connection settle in the first cycles.
        cycles(10)
        var before = Fixture.residentMebibytes()
        verify(before > 0, "the system does not say how much memory the test holds")
        cycles(250)
        wait(200)
        var grown = Fixture.residentMebibytes() - before
        verify(grown < 3, "250 probe cycles held " + grown.toFixed(1) + " MiB more")
        // The worker still identifies the device afterwards.
        probeDevice(host, port, "quorvane", expectation({
            authorized: true, initfail: false, mac: "00:1A:2B:3C:4D:5E", type: "POE", update: "DAY-LONG", version: "B"
        }))
    }
}
