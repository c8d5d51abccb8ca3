# A short session against the bundled test server: variables, a function,
# loops, a failed command that the script handles, and captured output.
!print == drav demo ==
!set greeting=hello
echo {greeting} from the server

!function report topic
!begin
!print -- {topic} --
lines 2 {topic}
!end

!foreach topic alpha beta
!call report {topic}

!for i 1 3
echo round {i}

fail this command fails on purpose
!iferror
!print the server answered KO; the script goes on

!new OUTPUT=
echo a line to capture
!print OUTPUT holds: {OUTPUT}
!delete OUTPUT
