# Stands in for a test whose tool is missing, so the test fails with a reason.
message(FATAL_ERROR "${MESSAGE}")
