# fish completion for linkvetter. The lists below follow linkvetter --help and
# linkvetter tool <name> --help; tests/packaging/completion.py holds them to the program.

# Each entry: switch name, then what it takes (path, value, format or nothing), then what it does.
set -l main_switches \
    pac-url value 'also read this proxy auto-configuration script' \
    from path 'write a report saved earlier with --json again' \
    format format 'how to write the report' \
    json - 'the same as --format json' \
    out path 'where to write the report' \
    redact - 'mask host names, paths and user names' \
    in value 'diagnose from inside a running container' \
    image value 'diagnose from inside a container built from an image' \
    compare value 'show the host and the container side by side' \
    quiet - 'keep the log on standard error down to failures' \
    verbose - 'say more on standard error' \
    no-color - 'never colour the output' \
    timeout value 'limit for the whole run in seconds' \
    probe-timeout value 'limit for one layer in seconds' \
    version - 'print the version of the tool and of every schema' \
    license - 'print the licence and the notices' \
    help - 'print the help'
set -l main_formats terminal json md html
set -l tools \
    cert 'Certificate decoder' \
    csr 'CSR decoder' \
    jwt 'JWT decoder' \
    noproxy 'NO_PROXY tester'
set -l tool_switches \
    request path 'read every input from a request document' \
    json - 'write the document for programs' \
    format format 'terminal or json' \
    no-color - 'no colour' \
    help - 'what the tool takes'
set -l tool_formats terminal json
# A tool's own switches that name its input files: tool, switch, what it reads.
set -l tool_files \
    cert file 'read the certificates from this file' \
    csr file 'read the csr from this file' \
    jwt file 'read the token from this file' \
    noproxy file 'read the list from this file' \
    noproxy address-file 'read the address from this file'

function __linkvetter_tool --description 'Whether the command line runs the tool named $argv[1], or any tool when none is named'
    set -l words (commandline -opc)
    test (count $words) -ge 2; and test "$words[2]" = tool; or return 1
    test (count $argv) -eq 0; and return 0
    test (count $words) -ge 3; and test "$words[3]" = "$argv[1]"
end

function __linkvetter_choosing_tool
    set -l words (commandline -opc)
    test (count $words) -eq 2; and test "$words[2]" = tool
end

# complete_switch CONDITION NAME TAKES DESCRIPTION FORMATS...
function __linkvetter_complete_switch
    set -l condition $argv[1]
    set -l name $argv[2]
    set -l takes $argv[3]
    set -l what $argv[4]
    switch $takes
        case path
            complete -c linkvetter -n $condition -l $name -r -F -d $what
        case value
            complete -c linkvetter -n $condition -l $name -x -d $what
        case format
            complete -c linkvetter -n $condition -l $name -x -a "$argv[5..-1]" -d $what
        case '*'
            complete -c linkvetter -n $condition -l $name -d $what
    end
end

complete -c linkvetter -f
complete -c linkvetter -n 'not __linkvetter_tool' -s h -d 'print the help'
complete -c linkvetter -n 'test (count (commandline -opc)) -eq 1' -a tool -d 'run a small tool instead of a diagnosis'
for i in (seq 1 3 (count $main_switches))
    __linkvetter_complete_switch 'not __linkvetter_tool' $main_switches[$i..(math $i + 2)] $main_formats
end
for i in (seq 1 2 (count $tools))
    complete -c linkvetter -n __linkvetter_choosing_tool -a $tools[$i] -d $tools[(math $i + 1)]
    for j in (seq 1 3 (count $tool_switches))
        __linkvetter_complete_switch "__linkvetter_tool $tools[$i]" $tool_switches[$j..(math $j + 2)] $tool_formats
    end
end
for i in (seq 1 3 (count $tool_files))
    __linkvetter_complete_switch "__linkvetter_tool $tool_files[$i]" $tool_files[(math $i + 1)] path $tool_files[(math $i + 2)]
end
functions -e __linkvetter_complete_switch
