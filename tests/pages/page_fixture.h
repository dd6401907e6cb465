// The main window over the fake backend (see app_fixture.h) with the ABMS Setting dialog's
// remembered mode back at PWM, and the written reports as whole byte arrays.
#pragma once

#include "abms_setting.h"
#include "app_fixture.h"

namespace qmx::test {

class PageTest : public AppTest {
protected:
    PageTest() { CABMSSetting::ResetRemembered(); }
    ~PageTest() override { CABMSSetting::ResetRemembered(); }

    // Reports written since the last ForgetWritten.
    std::vector<Bytes> WrittenReports() const {
        const std::vector<Bytes> all = fake->Written(kBoardPath);
        return {all.begin() + static_cast<std::ptrdiff_t>(writtenBase), all.end()};
    }

    // The report a command text becomes on the wire.
    static Bytes ReportOf(const std::string& text) {
        const Report report = FrameOutputReport(HexTextToBytes(text));
        return {report.begin(), report.end()};
    }
};

}  // namespace qmx::test
