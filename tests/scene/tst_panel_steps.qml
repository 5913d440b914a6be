import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        function init() {
            loadPanel();
        }

        function authorizations(ip) {
            return requestsTo(ip, "/var/www/version.html").map(function(request) {
                return request.headers.Authorization || request.headers.authorization;
            });
        }

        // Enters the address and checks what the panel shows while the device
        // is being tested: the panel waits for the device's answers for 3 s,
        // so the step is still running once the IP bar has turned back. A
        // lookup that answers leaves the MAC bar's caption alone until then;
        // one that fails does not (lookupFailed), so it is checked only when
        // the lookup is known to answer.
        function testAddressWatched(ip, lookupAnswers) {
            var replies = makeSpy(p.jScript, "message");
            enterIp(ip);
            tryCompare(p.ipAddr.transform[0], "angle", 0, 2000);
            compare(replies.count, 0, "the step ended before it could be seen");
            compare([p.ipAddr.label, String(p.ipAddr.frontColor)], ["Testing IP Address", yellow]);
            if (lookupAnswers)
                compare([p.macAddr.label, String(p.macAddr.frontColor)], ["Retrieving MAC Address", yellow]);
            compare([p.readyButton.labelFront, String(p.readyButton.frontColor), p.readyButton.opened], ["Insert valid IP", grey, false]);
            replies.wait(15000);
            return replies;
        }

        function test_invalid_address_data() {
            return [{
                "tag": "part over 255",
                "ip": "192.168.1.300"
            }, {
                "tag": "three parts",
                "ip": "192.168.1"
            }, {
                "tag": "trailing space",
                "ip": "192.168.1.20 "
            }, {
                "tag": "letters",
                "ip": "clock"
            }];
        }

        // Nothing may be sent for an address that does not match.
        function test_invalid_address(data) {
            p.macAddr.text = "00:11:22:33:44:55";
            enterIp(data.ip);
            compare(p.ipAddr.label, "Invalid IP");
            compare(String(p.ipAddr.frontColor), red);
            compare(String(p.ipAddr.backColor), red);
            compare(p.macAddr.text, "");
            compare(p.ipAddr.check, false);
            compare(p.readyButton.ip, false);
            verify(!p.resp.running);
            compare(lookupCalls().length, 0);
        }

        function test_empty_address() {
            enterIp("");
            compare(p.ipAddr.label, "IP Address");
            compare(String(p.ipAddr.frontColor), grey);
            compare(p.ipAddr.opened, false);
            verify(!p.resp.running);
        }

        // The first two rows' addresses have parts from 200 up, which the
        // address check matches apart from the lower ones.
        function test_identification_data() {
            return [{
                "tag": "POE B",
                "ip": Fixture.address(249, 249),
                "family": "POE",
                "revision": "B",
                "letter": "A",
                "name": "POE Clock Type B"
            }, {
                "tag": "POE A",
                "ip": Fixture.address(255, 254),
                "family": "POE",
                "revision": "A",
                "letter": "B",
                "name": "POE Clock Type A"
            }, {
                "tag": "WIFI B",
                "ip": Fixture.address(0, 42),
                "family": "WIFI",
                "revision": "B",
                "letter": "C",
                "name": "WIFI Clock Type B"
            }, {
                "tag": "WIFI A",
                "ip": Fixture.address(0, 43),
                "family": "WIFI",
                "revision": "A",
                "letter": "D",
                "name": "WIFI Clock Type A"
            }, {
                "tag": "KV2600 B",
                "ip": Fixture.address(0, 44),
                "family": "KV2600",
                "revision": "B",
                "letter": "E",
                "name": "KV2600 Type B"
            }, {
                "tag": "KV2600 A",
                "ip": Fixture.address(0, 45),
                "family": "KV2600",
                "revision": "A",
                "letter": "F",
                "name": "KV2600 Type A"
            }, {
                "tag": "DuvOduzur B",
                "ip": Fixture.address(0, 46),
                "family": "DuvOduzur",
                "revision": "B",
                "letter": "G",
                "name": "DuvOduzur Type B"
            }, {
                "tag": "DuvOduzur A",
                "ip": Fixture.address(0, 47),
                "family": "DuvOduzur",
                "revision": "A",
                "letter": "H"
            }, {
                "tag": "unknown family",
                "ip": Fixture.address(0, 48),
                "family": "unknown",
                "revision": "B",
                "letter": "H"
            }];
        }

        function test_identification(data) {
            verify(Fixture.startDevice(data.ip, 80, {
                "family": data.family,
                "revision": data.revision
            }));
            testAddressWatched(data.ip, true);
            compare(p.readyButton.type, data.letter);
            compare(p.readyButton.ip, true);
            compare(p.readyButton.ipAddr, data.ip);
            compare(p.ipAddr.check, false);
            compare(p.resp.complete, true);
            compare(authorizations(data.ip), ["Basic " + Fixture.md5Hex("quorvane")]);
            compare(lookupCalls()[0].argv, ["-n", "1", "-w", "3000", data.ip]);
            if (data.letter === "H") {
                compare(p.ipAddr.label, "Type could not be determined");
                compare(String(p.ipAddr.frontColor), red);
                compare(p.readyButton.mac, false);
                compare(p.macAddr.label, "MAC Address");
                compare(p.macAddr.text, "");
                compare(String(p.macAddr.frontColor), grey);
            } else {
                compare(p.ipAddr.label, data.ip + " (" + data.name + ")");
                compare(String(p.ipAddr.frontColor), green);
                // The lookup tool ends its line with CR LF; the MAC is still accepted.
                compare(p.readyButton.mac, true);
                compare(p.readyButton.macAddr, defaultMac);
                compare(p.macAddr.label, defaultMac);
                compare(String(p.macAddr.frontColor), green);
                compare(p.readyButton.labelFront, "Drag and drop valid file");
            }
        }

        // Parts with leading zeros would be read as octal by the HTTP client
        // and reach another device: "010" is 8 in octal.
        function test_leading_zeros_reach_the_typed_device() {
            var typed = Fixture.address(0, 10);
            var decoy = Fixture.address(0, 8);
            verify(Fixture.startDevice(decoy, 80, {
                "family": "WIFI"
            }));
            verify(Fixture.startDevice(typed, 80, {
                "family": "POE",
                "revision": "B"
            }));
            var parts = typed.split(".");
            testAddress([parts[0], parts[1], "000", "010"].join("."));
            compare(p.ipAddr.text, typed);
            compare(p.readyButton.ipAddr, typed);
            compare(p.ipAddr.label, typed + " (POE Clock Type B)");
            compare(lookupCalls()[0].argv[4], typed);
            compare(requestsTo(typed).length, 6);
            compare(requestsTo(decoy).length, 0);
        }

        function test_no_response_data() {
            return [{
                "tag": "nothing listening",
                "ip": Fixture.address(0, 31),
                "config": null
            }, {
                "tag": "not a known device",
                "ip": Fixture.address(0, 32),
                "config": {
                    "family": "POE",
                    "title": ""
                }
            }];
        }

        function test_no_response(data) {
            if (data.config)
                verify(Fixture.startDevice(data.ip, 80, data.config));

            testAddressWatched(data.ip, data.config !== null);
            compare(p.ipAddr.label, "No response, IP may be incorrect.");
            compare(String(p.ipAddr.frontColor), red);
            compare(p.readyButton.ip, false);
            compare(p.readyButton.mac, false);
            compare(p.macAddr.label, "MAC Address");
            compare(String(p.macAddr.frontColor), grey);
            compare(p.password.visible, false);
            tryCompare(p.arp, "gettingMac", false, 5000);
        }

        function test_password_asked_refused_accepted() {
            var ip = Fixture.address(0, 33);
            verify(Fixture.startDevice(ip, 80, {
                "family": "KV2600",
                "revision": "A",
                "password": "s3cret"
            }));
            testAddress(ip);
            compare(p.ipAddr.label, "Insert Password");
            compare(p.password.visible, true);
            compare(p.password.opened, true);
            compare(p.password.usepwd, true);
            tryCompare(scene, "height", 610);
            compare(p.readyButton.ip, false);

            var replies = makeSpy(p.jScript, "message");
            waitTurnedUp(p.password);
            typeText("nope");
            keyClick(Qt.Key_Return);
            compare(p.password.label, "****");
            compare([p.ipAddr.label, String(p.ipAddr.frontColor)], ["Testing IP Address", yellow]);
            compare(p.readyButton.labelFront, "Insert valid IP");
            replies.wait(15000);
            compare(p.ipAddr.label, "Incorrect Password");
            compare(String(p.ipAddr.frontColor), red);
            compare(p.password.text, "");
            compare(p.password.opened, true);

            waitTurnedUp(p.password);
            typeText("s3cret");
            keyClick(Qt.Key_Return);
            compare(p.password.label, "******");
            replies.wait(15000);
            compare(p.ipAddr.label, ip + " (KV2600 Type A)");
            compare(p.readyButton.ip, true);
            compare(p.readyButton.type, "F");
            compare(p.password.visible, false);
            tryCompare(scene, "height", 550);
            var sent = authorizations(ip);
            compare(sent.length, 3);
            compare(sent[1], "Basic " + Fixture.md5Hex("nope"));
            compare(sent[2], "Basic " + Fixture.md5Hex("s3cret"));
        }

        // Opening the IP bar after a password was asked for forgets it: the
        // next test goes out with the default password.
        function test_reopening_ip_bar_forgets_password() {
            var ip = Fixture.address(0, 37);
            verify(Fixture.startDevice(ip, 80, {
                "password": "s3cret"
            }));
            testAddress(ip);
            compare(p.password.usepwd, true);
            openBar(p.ipAddr);
            compare(p.password.usepwd, false);
            compare(p.password.visible, false);
            compare(p.ipAddr.label, "IP Address");
            keyClick(Qt.Key_Return);
            tryCompare(p.ipAddr, "label", "Insert Password", 15000);
            compare(authorizations(ip), ["Basic " + Fixture.md5Hex("quorvane"), "Basic " + Fixture.md5Hex("quorvane")]);
        }

        function test_lookup_reports_no_response() {
            var ip = Fixture.address(0, 34);
            verify(Fixture.startDevice(ip, 80, {
                "arp": {
                    "lines": ["No response from " + ip + "\r\n"],
                    "exit": 1
                }
            }));
            enterIp(ip);
            tryCompare(p.macAddr, "label", "Couldn't obtain MAC Address", 5000);
            compare(String(p.macAddr.frontColor), red);
            compare(p.macAddr.text, "");
        }

        // Without a lookup program the lookup must end, so that a MAC typed
        // by hand is checked.
        function test_lookup_program_missing() {
            var ip = Fixture.address(0, 35);
            verify(Fixture.startDevice(ip, 80, {
                "family": "POE",
                "revision": "A"
            }));
            verify(Fixture.removeFile("arpping.exe"));
            var replies = makeSpy(p.jScript, "message");
            enterIp(ip);
            tryCompare(p.arp, "gettingMac", false, 5000);
            compare(p.macAddr.label, "Couldn't obtain MAC Address");
            compare(String(p.macAddr.frontColor), red);
            replies.wait(15000);
            enterText(p.macAddr, defaultMac);
            compare(p.macAddr.label, defaultMac);
            compare(String(p.macAddr.frontColor), green);
            compare(p.readyButton.mac, true);
            Fixture.installStandins();
        }

        // The lookup may end after the device has answered; its MAC is still
        // checked, not left unseen behind the idle caption. With the file
        // already chosen, that MAC is the last step and the button offers
        // the flash.
        function test_mac_arriving_after_reply_data() {
            return [{
                "tag": "no file yet",
                "ip": Fixture.address(0, 38),
                "file": false
            }, {
                "tag": "file already chosen",
                "ip": Fixture.address(0, 40),
                "file": true
            }];
        }

        function test_mac_arriving_after_reply(data) {
            verify(Fixture.startDevice(data.ip, 80, {
                "family": "POE",
                "revision": "B",
                "arp": {
                    "chunks": ["Reply ", data.ip + " " + defaultMac + "\r\n"],
                    "delay_ms": 4500
                }
            }));
            testAddress(data.ip);
            // The device is identified while the lookup still runs.
            compare(p.ipAddr.label, data.ip + " (POE Clock Type B)");
            compare([p.macAddr.label, String(p.macAddr.frontColor)], ["MAC Address", grey]);
            compare([p.readyButton.labelFront, String(p.readyButton.frontColor)], ["Insert valid MAC", grey]);
            compare(p.readyButton.mac, false);
            compare(p.arp.gettingMac, true);
            if (data.file) {
                var path = Fixture.workDir() + "/poe-b.bin";
                Fixture.writeImage(path, 64, "QRVA");
                chooseFile(path);
                compare(p.readyButton.bin, true);
                compare(p.readyButton.opened, false);
            }
            tryCompare(p.macAddr, "label", defaultMac, 15000);
            compare(String(p.macAddr.frontColor), green);
            compare(p.readyButton.mac, true);
            if (data.file) {
                compare(p.readyButton.opened, true);
                compare([p.readyButton.labelBack, String(p.readyButton.backColor)], ["Click here to flash file", green]);
            } else {
                compare(p.readyButton.opened, false);
                compare(p.readyButton.labelFront, "Drag and drop valid file");
            }
        }

        // A click on the MAC bar straight after typing the address closes the
        // IP bar, which starts the test; the lookup's start turns the MAC bar
        // back, since the lookup is about to write its field.
        function test_mac_bar_opened_from_typed_address() {
            var ip = Fixture.address(0, 41);
            verify(Fixture.startDevice(ip, 80, {
                "family": "POE",
                "revision": "B"
            }));
            var replies = makeSpy(p.jScript, "message");
            openBar(p.ipAddr);
            typeText(ip);
            mouseClick(p.macAddr);
            compare([p.ipAddr.opened, p.ipAddr.label], [false, "Testing IP Address"]);
            compare([p.macAddr.opened, p.macAddr.label, String(p.macAddr.frontColor)], [false, "Retrieving MAC Address", yellow]);
            tryCompare(p.macAddr.transform[0], "angle", 0, 2000);
            replies.wait(15000);
            compare([p.macAddr.label, p.readyButton.mac], [defaultMac, true]);
        }

        function test_typed_mac_data() {
            return [{
                "tag": "colons, mixed case",
                "mac": "00:1A:2b:3C:4d:5E",
                "valid": true
            }, {
                "tag": "hyphens",
                "mac": "00-1A-2B-3C-4D-5E",
                "valid": true
            }, {
                "tag": "mixed separators",
                "mac": "00:1A-2B:3C-4D:5E",
                "valid": true
            }, {
                "tag": "no separators",
                "mac": "001A2B3C4D5E",
                "valid": false
            }, {
                "tag": "five pairs",
                "mac": "00:1A:2B:3C:4D",
                "valid": false
            }];
        }

        function test_typed_mac(data) {
            enterText(p.macAddr, data.mac);
            compare(p.readyButton.mac, data.valid);
            compare(p.macAddr.label, data.valid ? data.mac : "Invalid MAC");
            compare(String(p.macAddr.frontColor), data.valid ? green : red);
            compare(p.readyButton.labelFront, "Insert valid IP");
        }

        function test_second_address_ignored_while_testing() {
            var ip = Fixture.address(0, 36);
            verify(Fixture.startDevice(ip, 80, {
            }));
            var replies = makeSpy(p.jScript, "message");
            enterIp(ip);
            p.ipAddr.text = Fixture.address(0, 39);
            openBar(p.ipAddr);
            keyClick(Qt.Key_Return);
            compare(p.ipAddr.opened, false);
            compare(p.readyButton.ipAddr, ip);
            replies.wait(15000);
            compare(replies.count, 1);
            compare(requestsTo(ip).length, 6);
            compare(lookupCalls().length, 1);
        }

        name: "PanelSteps"
    }
}
