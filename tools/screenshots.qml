import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2
import "../tests/qml"

// Drives the real panel against simulated devices and saves a picture of
// each main state. Run by tools/screenshots.sh, not by the test suite.
Item {
    id: root

    width: 320
    height: 550

    PanelTestCase {
        id: shots

        function shoot(name) {
            wait(400);
            var path = Fixture.env("SCREENSHOT_DIR") + "/" + name + ".png";
            grabImage(scene).save(path);
            verify(Fixture.fileExists(path), path);
        }

        function test_states() {
            loadPanel();
            verify(Fixture.startDevice("127.0.0.91", 80, {
                "family": "WIFI",
                "revision": "B",
                "flash": {
                    "progress": [0, 12, 27, 42],
                    "delay_ms": 100,
                    "hang": true
                }
            }));
            verify(Fixture.startDevice("127.0.0.92", 80, {
                "family": "POE",
                "revision": "B",
                "flash": {
                    "progress": [0, 50, 100],
                    "delay_ms": 50
                }
            }));
            verify(Fixture.startDevice("127.0.0.93", 80, {
                "family": "KV2600",
                "password": "s3cret"
            }));
            Fixture.writeImage(Fixture.workDir() + "/wifi.bin", 4096, "QRVC");
            Fixture.writeImage(Fixture.workDir() + "/poe.bin", 4096, "QRVA");

            testAddress("127.0.0.93");
            waitTurnedUp(p.password);
            shoot("password-asked");

            loadPanel();
            testAddress("127.0.0.91");
            chooseFile(Fixture.workDir() + "/wifi.bin");
            waitTurnedUp(p.readyButton);
            shoot("ready-to-flash");
            clickButtonBack();
            tryCompare(p.readyButton, "labelFront", "42%", 10000);
            shoot("flashing");

            loadPanel();
            testAddress("127.0.0.92");
            chooseFile(Fixture.workDir() + "/poe.bin");
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Complete", 10000);
            shoot("complete");
        }

        name: "Screenshots"
    }
}
