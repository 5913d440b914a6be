import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

// Devices that misbehave on the network, against the whole panel: what the
// IP bar shows once the three-second test is over, and that the window kept
// handling events all along (the network is never waited for on its thread).
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        id: testCase

        property int ticks: 0
        // The most the whole test program held while the sampler ran, MiB.
        property real peakMebibytes: 0

        function init() {
            loadPanel();
        }

        Timer {
            id: ticker

            interval: 50
            repeat: true
            onTriggered: testCase.ticks++
        }

        Timer {
            id: sampler

            interval: 20
            repeat: true
            onTriggered: testCase.peakMebibytes = Math.max(testCase.peakMebibytes, Fixture.residentMebibytes())
        }

        function noResponse() {
            return {
                "label": "No response, IP may be incorrect.",
                "color": red,
                "ip": false
            };
        }

        function checkIpBar(expected) {
            compare(p.ipAddr.label, expected.label);
            compare(String(p.ipAddr.frontColor), expected.color);
            compare(p.readyButton.ip, expected.ip);
        }

        // Tries the address again, as a technician does after "No response".
        function tryAgain(ip, replies) {
            var before = replies.count;
            replaceText(p.ipAddr, ip);
            tryCompare(replies, "count", before + 1, 15000);
        }

        function identified(ip, name) {
            return {
                "label": ip + " (" + name + ")",
                "color": green,
                "ip": true
            };
        }

        function test_device_data() {
            var noResponse = {
                "label": "No response, IP may be incorrect.",
                "color": red,
                "ip": false
            };
            var undetermined = {
                "label": "Type could not be determined",
                "color": red,
                "ip": true
            };
            var password = {
                "label": "Insert Password",
                "color": yellow,
                "ip": false
            };
            var rows = [{
                "tag": "never answers",
                "config": {"faults": {"*": "silent"}},
                "expected": noResponse
            }, {
                "tag": "answers one byte a second",
                "config": {"faults": {"*": {"mode": "slow", "interval": 1}}},
                "expected": noResponse
            }, {
                "tag": "resets every connection",
                "config": {"faults": {"*": "reset"}},
                "expected": noResponse
            }, {
                "tag": "index page 404",
                "config": {"faults": {"/index.html": {"status": 404}}},
                "expected": noResponse
            }, {
                "tag": "index page 500",
                "config": {"faults": {"/index.html": {"status": 500}}},
                "expected": noResponse
            }, {
                "tag": "401, 404 and 500 mixed, no page accepted",
                "config": {"faults": {
                    "/var/www/settings.html": {"status": 401},
                    "/var/www/version.html": {"status": 404},
                    "/var/www/mac.html": {"status": 500},
                    "/var/www/update.html": {"status": 401}
                }},
                "expected": password
            }, {
                "tag": "401 on the settings page, version page open",
                "config": {"faults": {"/var/www/settings.html": {"status": 401}}},
                "expected": undetermined
            }, {
                "tag": "500 on every protected page",
                "config": {"faults": {
                    "/var/www/settings.html": {"status": 500},
                    "/var/www/version.html": {"status": 500},
                    "/var/www/mac.html": {"status": 500},
                    "/var/www/update.html": {"status": 500}
                }},
                "expected": undetermined
            }, {
                "tag": "settings page redirects to the index",
                "config": {"faults": {"/var/www/settings.html": {"mode": "redirect", "location": "/index.html"}}},
                "expected": undetermined
            }, {
                "tag": "settings page of 6 MiB",
                "config": {"faults": {"/var/www/settings.html": {"mode": "large", "size": 6 * 1024 * 1024}}},
                "expected": "POE Clock Type A"
            }, {
                "tag": "binary pages",
                "config": {"faults": {"*": "binary"}},
                "expected": noResponse
            }, {
                "tag": "binary settings page",
                "config": {"faults": {"/var/www/settings.html": {"mode": "binary", "size": 65536}}},
                "expected": undetermined
            }, {
                // The index names one family at once, the settings page
                // another a second later: the first page that names a family
                // decides.
                "tag": "index and settings page name different families",
                "config": {
                    "pages": {"/index.html": {"body": "<title>Kairo Val Configuration</title><p>SSID</p>"}},
                    "faults": {"/var/www/settings.html": {"mode": "delay", "seconds": 1}}
                },
                "expected": "WIFI Clock Type A"
            }, {
                // Revision B on the version page, but the old-firmware
                // password form is accepted, which only revision A has.
                "tag": "version page and password form disagree on the revision",
                "config": {"revision": "B", "legacy": true},
                "expected": "POE Clock Type A"
            }];
            for (var i = 0; i < rows.length; ++i)
                rows[i].ip = Fixture.address(43, 1 + i);
            return rows;
        }

        function test_device(data) {
            var config = data.config;
            config.family = "POE";
            config.revision = config.revision || "A";
            verify(Fixture.startDevice(data.ip, 80, config));
            var expected = typeof data.expected === "string" ? identified(data.ip, data.expected) : data.expected;

            var replies = makeSpy(p.jScript, "message");
            ticks = 0;
            ticker.start();
            enterIp(data.ip);
            var ticksAtStart = ticks;
            tryCompare(replies, "count", 1, 15000);
            var ticksDuringTest = ticks - ticksAtStart;
            // Nominally sixty; a window stuck on the network would see one.
            verify(ticksDuringTest >= 10, "the event loop ran " + ticksDuringTest + " times during the test");

            compare(p.ipAddr.label, expected.label);
            compare(String(p.ipAddr.frontColor), expected.color);
            compare(p.readyButton.ip, expected.ip);

            // Still usable: the bars open and the next test starts.
            var before = ticks;
            openBar(p.macAddr);
            tryVerify(function() {
                return ticks > before + 5;
            }, 10000);
            ticker.stop();
        }

        // The probes carry the technician's credentials for the address he
        // typed: a redirect is followed only on that address and port. Every
        // page of the device redirects, each to the same page of a working
        // device elsewhere, which must never be asked.
        function test_redirect_data() {
            var pages = ["/index.html", "/var/www/settings.html", "/var/www/version.html", "/var/www/mac.html", "/var/www/update.html"];
            var rows = [];
            [301, 302, 303, 307, 308].forEach(function(status, i) {
                var ip = Fixture.address(46, 3 * i + 1);
                rows.push({
                    "tag": status + " to another address",
                    "status": status,
                    "ip": ip,
                    "pages": pages,
                    "target": {"host": Fixture.address(47, i + 1), "port": 80, "prefix": "http://" + Fixture.address(47, i + 1)}
                });
                ip = Fixture.address(46, 3 * i + 2);
                rows.push({
                    "tag": status + " to another port",
                    "status": status,
                    "ip": ip,
                    "pages": pages,
                    "target": {"host": ip, "port": 8080, "prefix": "http://" + ip + ":8080"}
                });
                // The family is named only on the page the settings page
                // moved to, which answers only with the credentials: the
                // device is identified only if they followed the redirect.
                ip = Fixture.address(46, 3 * i + 3);
                var prefixes = ["", "http://" + ip, "http://" + ip + ":80", "", "http://" + ip];
                rows.push({
                    "tag": status + " on the same address" + (prefixes[i] ? ", as " + prefixes[i] : ""),
                    "status": status,
                    "ip": ip,
                    "pages": ["/var/www/settings.html"],
                    "target": {"host": ip, "port": 80, "prefix": prefixes[i], "moved": "/var/www/moved.html"}
                });
            });
            // The redirect of the probe that carries the credentials, on a
            // connection kept open, and sent once more, unasked, a moment
            // later: the stray copy is read as the answer to the next
            // request on that connection. Followed on the reply it came on,
            // the redirect left that reply without a status or a body;
            // followed with a request and a reply of its own, the stray copy
            // is only one more redirect.
            var kept = Fixture.address(46, 16);
            rows.push({
                "tag": "308 on the same address, kept alive and sent again",
                "status": 308,
                "ip": kept,
                "pages": ["/var/www/settings.html"],
                "target": {"host": kept, "port": 80, "prefix": "", "moved": "/var/www/moved.html"},
                "connection": {"keep_alive": true, "repeat_after": 0.05, "auth": true}
            });
            return rows;
        }

        function test_redirect(data) {
            var faults = {};
            data.pages.forEach(function(path) {
                var fault = {
                    "mode": "redirect",
                    "status": data.status,
                    "location": data.target.prefix + (data.target.moved || path)
                };
                for (var key in data.connection)
                    fault[key] = data.connection[key];
                faults[path] = fault;
            });
            var config = {
                "family": "POE",
                "revision": "A",
                "faults": faults
            };
            var sameAddress = data.target.moved !== undefined;
            if (sameAddress)
                config.pages = {"/var/www/moved.html": {"body": "<p>Primary NTP Server</p>", "auth": true}};
            else
                verify(Fixture.startDevice(data.target.host, data.target.port, {"family": "POE", "revision": "A"}));
            verify(Fixture.startDevice(data.ip, 80, config));

            testAddress(data.ip);
            verify(requestsTo(data.ip).length >= 6, "the device was asked");
            if (sameAddress) {
                compare(p.ipAddr.label, data.ip + " (POE Clock Type A)");
                compare(String(p.ipAddr.frontColor), green);
                compare(p.readyButton.ip, true);
                verify(requestsTo(data.ip, "/var/www/moved.html").length >= 1, "the redirect was followed");
            } else {
                compare(Fixture.requests(data.target.host, data.target.port).length, 0, "requests reached the other address");
                compare(p.ipAddr.label, "No response, IP may be incorrect.");
                compare(String(p.ipAddr.frontColor), red);
                compare(p.readyButton.ip, false);
            }
        }

        // A broken web server that sends its page again and again, at about
        // what a gigabit network carries: the reply is ended at its bound,
        // and the program neither grows nor stops drawing meanwhile.
        function test_endless_data() {
            return [{
                "tag": "settings page without end",
                "faults": {"/var/www/settings.html": {"mode": "endless", "rate": 50 * 1024 * 1024}},
                "streams": 2,
                "expected": {"label": "Type could not be determined", "color": red, "ip": true},
                "ip": Fixture.address(48, 1)
            }, {
                "tag": "every page without end",
                "faults": {"*": {"mode": "endless", "rate": 16 * 1024 * 1024}},
                "streams": 6,
                "expected": noResponse(),
                "ip": Fixture.address(48, 2)
            }];
        }

        function test_endless(data) {
            verify(Fixture.startDevice(data.ip, 80, {"family": "POE", "revision": "A", "faults": data.faults}));
            peakMebibytes = Fixture.residentMebibytes();
            sampler.start();
            ticks = 0;
            ticker.start();

            var replies = makeSpy(p.jScript, "message");
            enterIp(data.ip);
            tryCompare(replies, "count", 1, 15000);
            checkIpBar(data.expected);
            // Every stream was ended by Burnlight, not by the device.
            tryVerify(function() {
                return Fixture.deviceConnections(data.ip, 80).streams_ended === data.streams;
            }, 15000, "the endless answers were ended");

            // Still drawing and answering: a click turns the MAC bar over.
            var before = ticks;
            openBar(p.macAddr);
            tryVerify(function() {
                return ticks > before + 5;
            }, 10000);
            ticker.stop();
            sampler.stop();
            if (!Fixture.sanitized())
                verify(peakMebibytes < 200, "the program held " + peakMebibytes.toFixed(1) + " MiB");
        }

        // A clock still starting up takes the first try's connections and
        // never answers them. Once it is up, the next try reaches it and
        // identifies it within the panel's wait, also when it answers slowly.
        function test_comes_up_data() {
            return [{
                "tag": "hung while starting, then up",
                "fault": {"mode": "starting"},
                "ip": Fixture.address(49, 1)
            }, {
                "tag": "hung while starting, then up and slow within the wait",
                "fault": {"mode": "starting", "delay": 2},
                "ip": Fixture.address(49, 2)
            }];
        }

        function test_comes_up(data) {
            verify(Fixture.startDevice(data.ip, 80, {"family": "POE", "revision": "A", "faults": {"*": data.fault}}));
            var replies = makeSpy(p.jScript, "message");
            enterIp(data.ip);
            tryCompare(replies, "count", 1, 15000);
            checkIpBar(noResponse());
            tryVerify(function() {
                return Fixture.deviceConnections(data.ip, 80).open === 6;
            }, 10000, "the device holds the first try's connections");

            verify(Fixture.bringDeviceUp(data.ip, 80));
            tryAgain(data.ip, replies);
            checkIpBar(identified(data.ip, "POE Clock Type A"));
        }

        // Try after try at a clock that never comes up: every try reaches it,
        // and the unanswered ones are ended rather than kept, so the open
        // connections and the memory stay where the first try left them.
        function test_tries_at_hung_device() {
            var ip = Fixture.address(50, 1);
            var tries = 5;
            verify(Fixture.startDevice(ip, 80, {"faults": {"*": {"mode": "starting"}}}));
            var replies = makeSpy(p.jScript, "message");
            enterIp(ip);
            tryCompare(replies, "count", 1, 15000);
            var firstMebibytes = Fixture.residentMebibytes();
            for (var i = 2; i <= tries; ++i) {
                tryAgain(ip, replies);
                checkIpBar(noResponse());
                tryVerify(function() {
                    return requestsTo(ip).length === 6 * i;
                }, 10000, "try " + i + " reached the device");
                var connections = Fixture.deviceConnections(ip, 80);
                verify(connections.open <= 6, connections.open + " connections open after try " + i);
            }
            verify(connections.peak <= 12, "at most " + connections.peak + " connections were open at once");
            var growth = Fixture.residentMebibytes() - firstMebibytes;
            verify(growth < 30, "the program grew by " + growth.toFixed(1) + " MiB over " + tries + " tries");
        }

        name: "HostileDevices"
    }
}
