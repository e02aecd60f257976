/*
 * Checks that markup characters are escaped while other UTF-8 text passes unchanged, and that
 * values appear as rounded numbers or as escaped reasons.
 */
#include "report/html_text.h"

#include <gtest/gtest.h>

namespace felk::report {
namespace {

TEST(EscapeHtmlTest, StudyTextCannotOpenAnElement) {
  EXPECT_EQ(EscapeHtml("<script>alert('x')</script> & \"q\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
  EXPECT_EQ(EscapeHtml("µg/ml"), "µg/ml");
}

TEST(ValueHtmlTest, NumberOrEscapedReason) {
  // The fifth significant digit rounds up, from 0.0123456 to 0.012346.
  EXPECT_EQ(ValueHtml(Value::Of(0.0123456)), "0.012346");
  EXPECT_EQ(ValueHtml(Value::Of(-2.5)), "−2.5");
  EXPECT_EQ(ValueHtml(Value::Of(NAN)), "<span class=\"why\">not a finite number</span>");
  EXPECT_EQ(ValueHtml(Value::Missing("a<b")), "<span class=\"why\">a&lt;b</span>");
}

}  // namespace
}  // namespace felk::report
