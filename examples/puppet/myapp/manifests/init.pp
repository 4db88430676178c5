# @summary Installs the build of myapp that this node can run.
#
# myapp-x86-64-v3 where avx2check says the processor and the operating system
# can run x86-64-v3 (AVX2) code, and the baseline build myapp-x86-64, which
# runs on any x86-64, everywhere else. Copy this module and rename myapp to
# your own program.
#
# The answer is the external fact avx2_compatible: the Linux avx2check,
# dropped into this module's facts.d/ as avx2check (executable), which
# Puppet runs on each node before the catalog is compiled. See README.md.
#
# @param builds
#   A folder holding the two builds, myapp-x86-64-v3 and myapp-x86-64: a
#   puppet:/// URL, or an absolute path on the node. Default: this module's
#   files/.
# @param dest
#   Where the chosen build goes. Its folder, and any folder above it that is
#   missing, is made with mode 0755.
#
# @example
#   class { 'myapp':
#     dest => '/opt/myapp/bin/myapp',
#   }
class myapp (
  String[1] $builds = "puppet:///modules/${module_name}",
  Pattern[/\A\/./] $dest = '/usr/local/bin/myapp',
) {
  # Only the Boolean true picks the x86-64-v3 build. Facter keeps a fact the
  # tool did not give as its own line: {"avx2_compatible":"true"} is the
  # String 'true', and a tool that failed or printed nothing gives no fact
  # (undef). A String is truthy in Puppet, "false" too, and true == 'true' is
  # false: neither a bare if nor a comparison with 'true' would do.
  $answer = $facts['avx2_compatible']
  if $answer =~ Boolean and $answer {
    $build = "${module_name}-x86-64-v3"
  } else {
    $build = "${module_name}-x86-64"
  }

  # Puppet's file type makes one folder and not its parents; a file resource
  # for /usr/local/bin or /opt would also clash with any other module that
  # manages it. So the folders are made only when missing.
  $folder = $dest.regsubst(/\/[^\/]+\z/, '')
  if $folder != '' {
    exec { "${module_name}: make ${folder}":
      command => ['/bin/mkdir', '-p', $folder],
      creates => $folder,
      umask   => '0022',
      before  => File[$dest],
    }
  }

  file { $dest:
    ensure => file,
    source => "${builds}/${build}",
    mode   => '0755',
  }
}
