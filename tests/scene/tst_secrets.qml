import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

// The technician's password through a whole session (asked for, refused,
// accepted, posted with the update code, flashed): no caption of the window
// ever shows it or its digest. Its standard output and error are checked for
// them by the test runner (check_output.cmake).
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        readonly property string secret: "Tr0ub4dor&3"
        readonly property string wrong: "x9-wrong-x9"
        property var captions: []

        function init() {
            loadPanel();
            captions = [];
        }

        function watchCaptions() {
            var bars = [p.ipAddr, p.password, p.macAddr];
            bars.forEach(function(bar) {
                bar.labelChanged.connect(function() {
                    captions.push(bar.label);
                });
            });
            p.readyButton.labelFrontChanged.connect(function() {
                captions.push(p.readyButton.labelFront);
            });
            p.readyButton.labelBackChanged.connect(function() {
                captions.push(p.readyButton.labelBack);
            });
        }

        function typePassword(text) {
            var replies = makeSpy(p.jScript, "message");
            waitTurnedUp(p.password);
            typeText(text);
            keyClick(Qt.Key_Return);
            compare(p.password.label, new Array(text.length + 1).join("*"));
            replies.wait(15000);
        }

        function test_password_never_shown() {
            var ip = Fixture.address(45, 1);
            verify(Fixture.startDevice(ip, 80, {
                "family": "WIFI",
                "revision": "B",
                "password": secret,
                "update": "UPD-7"
            }));
            watchCaptions();
            testAddress(ip);
            compare(p.ipAddr.label, "Insert Password");
            typePassword(wrong);
            compare(p.ipAddr.label, "Incorrect Password");
            typePassword(secret);
            compare(p.ipAddr.label, ip + " (WIFI Clock Type B)");

            Fixture.writeImage(Fixture.workDir() + "/secret-test.bin", 300, "QRVC");
            chooseFile(Fixture.workDir() + "/secret-test.bin");
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Complete", 15000);
            tryVerify(function() {
                return requestsTo(ip, "/etc/update_code").length === 1;
            }, 10000);
            // The post did carry the password's digest, so there was one to leak.
            var post = requestsTo(ip, "/etc/update_code")[0];
            compare(post.headers.Authorization || post.headers.authorization, "Basic " + Fixture.md5Hex(secret));

            verify(captions.length > 10);
            var needles = [secret, wrong, Fixture.md5Hex(secret), Fixture.md5Hex(wrong)];
            captions.forEach(function(caption) {
                needles.forEach(function(needle) {
                    verify(String(caption).indexOf(needle) < 0, "a caption shows a password: " + caption.length + " characters");
                });
            });
        }

        name: "Secrets"
    }
}
